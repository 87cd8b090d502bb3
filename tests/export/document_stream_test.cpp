#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "export/document_stream.h"

using brisel_2_9::DocumentStream;

// Pieces of every size from empty to larger than the first buffer, across several growths: the
// stream holds exactly what a plain stream would, text written past the appender included, and
// its put position stays at the end.
TEST(DocumentStream, KeepsEveryPieceInOrderAcrossGrowth)
{
    std::wostringstream out;
    std::wostringstream plain;
    DocumentStream document;
    std::wstring piece;
    for (int i = 0; i < 3000; ++i) {
        piece.assign(std::size_t(i * 37 % 701), wchar_t(L'a' + i % 26));
        if (i % 500 == 7)
            piece.assign(std::size_t(1) << 17, L'\u4e2d'); // more than the first buffer at once
        document.append(out, piece.data(), piece.size());
        plain << piece;
        if (i % 97 == 0) {
            out << L"<direct " << i << L">"; // written by someone else
            plain << L"<direct " << i << L">";
        }
    }
    ASSERT_TRUE(out.good());
    EXPECT_EQ(out.view().size(), plain.view().size());
    EXPECT_TRUE(out.view() == plain.view());
    EXPECT_EQ(std::size_t(out.tellp()), plain.view().size());
}

// Once the stream has failed it takes nothing more, as its own write would not.
TEST(DocumentStream, AFailedStreamTakesNothing)
{
    std::wostringstream out;
    DocumentStream document;
    document.append(out, L"kept", 4);
    out.setstate(std::ios_base::badbit);
    const std::wstring big(std::size_t(1) << 18, L'x');
    document.append(out, big.data(), big.size());
    document.append(out, L"lost", 4);
    EXPECT_EQ(out.view(), L"kept");
}
