// How the export writers put text into their document stream. Left to itself the stream grows by
// copying its whole text into new memory at each doubling, and memory a process touches for the
// first time costs a page fault per page: for a document of many megabytes that is most of the
// export's time. This keeps room ahead of the text in large steps, in memory the system may back
// with huge pages. Used by WriterCSV and WriterHTML only.
#pragma once

#include <cstddef>
#include <sstream>

namespace brisel_2_9 {

class DocumentStream {
public:
    // Writes size characters at text to out as out.write does: nothing once the stream has
    // failed, and a write the buffer cannot take whole (memory ran out) marks it failed. Straight
    // to the buffer, since the stream's own checks cost more than a cell's characters.
    void append(std::wostringstream& out, const wchar_t* text, std::size_t size)
    {
        if (!out.good())
            return;
        if (m_used + size > m_room)
            makeRoom(out, size);
        if (out.rdbuf()->sputn(text, std::streamsize(size)) != std::streamsize(size))
            out.setstate(std::ios_base::badbit);
        m_used += size;
    }

private:
    // Gives the stream a larger buffer holding its text so far; leaves it as it is when memory for
    // one cannot be had or the stream has failed (its own growth then decides).
    void makeRoom(std::wostringstream& out, std::size_t size);

    // What was written through append, and the room the last new buffer gave. Text written to the
    // stream by anyone else only makes the next growth come later than it could.
    std::size_t m_used = 0;
    std::size_t m_room = 0;
};

} // namespace brisel_2_9
