// Runs one piece of a test as an unprivileged user in a forked child, so that the test process itself
// never changes its user: what root may read or create tells nothing about what a user can do.
// The piece returns a text (what it saw), which comes back to the parent through a pipe.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace brisel_test {

struct OtherUserRun {
    bool ran = false;    // false: the child could not act as another user (whyNot says why)
    int exitCode = -1;   // what the piece's child ended with (0 once the piece has run)
    std::string whyNot;
    std::string answer;  // the piece's text
};

inline constexpr uid_t kUnprivilegedUser = 65534; // "nobody"

// Forks, drops to kUnprivilegedUser (when running as root; another user already is unprivileged),
// runs piece() in the child and returns its text. The child ends with _exit, so no exit handler of
// the test process (LeakSanitizer, wx, gtest) runs twice.
inline OtherUserRun runAsOtherUser(const std::function<std::string()>& piece)
{
    OtherUserRun run;
    int channel[2];
    if (::pipe(channel) != 0) {
        run.whyNot = "cannot make a pipe to the child";
        return run;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        run.whyNot = "cannot fork a child";
        return run;
    }
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedUser) != 0 || ::setuid(kUnprivilegedUser) != 0))
            ::_exit(90);
        const std::string text = piece();
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(channel[1], text.data() + done, text.size() - done);
            if (n <= 0)
                ::_exit(91);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        run.answer.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        run.whyNot = "the child did not end normally";
        return run;
    }
    run.exitCode = WEXITSTATUS(status);
    if (run.exitCode == 90) {
        run.whyNot = "the tests run as root and may not act as another user";
        return run;
    }
    run.ran = run.exitCode == 0;
    if (!run.ran)
        run.whyNot = "the child could not pass back what it saw";
    return run;
}

} // namespace brisel_test
