// The models' passes over many rows, in pieces side by side once the rows are many: the tabular
// model's statistics and hottest row, the assembly model's reading of its instructions. The rows'
// data must be read-only while a pass runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <oneapi/tbb/parallel_for.h>

namespace brisel_2_9 {

// Below this many rows a pass is read in one piece; above, in pieces of the second size side by
// side on oneTBB's workers.
inline constexpr int kParallelPassRows = 32768;
inline constexpr int kPassPieceRows = 2048;

// How many pieces forRowsInPieces makes of the rows [first, end).
inline int rowPieceCount(int first, int end)
{
    if (end - first < kParallelPassRows)
        return 1;
    return (end - first + kPassPieceRows - 1) / kPassPieceRows;
}

// visit(piece, from, to) for every piece of the rows [first, end), the pieces numbered in row
// order from 0; one piece [first, end) for a short run, which is read on this thread.
template <class Visit> void forRowsInPieces(int first, int end, const Visit& visit)
{
    end = std::max(first, end);
    const int pieces = rowPieceCount(first, end);
    if (pieces == 1) {
        visit(0, first, end);
        return;
    }
    tbb::parallel_for(0, pieces, [&](int p) {
        const int from = first + p * kPassPieceRows;
        visit(p, from, std::min(end, from + kPassPieceRows));
    });
}

// scan(from, to, part) over the pieces of the rows [first, end), answering the part of the whole
// run: the pieces' parts are joined in row order, join(into, later), so that what is found is
// what one piece would find.
template <class Part, class Scan, class Join>
Part scanRowsInPieces(int first, int end, const Scan& scan, const Join& join)
{
    std::vector<Part> parts(static_cast<std::size_t>(rowPieceCount(first, std::max(first, end))));
    forRowsInPieces(first, end, [&](int p, int from, int to) { scan(from, to, parts[std::size_t(p)]); });
    Part part = std::move(parts.front());
    for (std::size_t p = 1; p < parts.size(); ++p)
        join(part, parts[p]);
    return part;
}

} // namespace brisel_2_9
