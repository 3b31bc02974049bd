#pragma once

#include <functional>
#include <memory>

// While it exists, Ctrl+C (and on POSIX SIGTERM and SIGHUP, on Windows Ctrl+Break and the console
// closing) no longer ends the program: aoInterromper runs instead, on a thread of its own, once
// per request. A closed output pipe does not end the program either (POSIX). One at a time.
class TInterrupcaoDoConsole {
public:
    explicit TInterrupcaoDoConsole(std::function<void()> aoInterromper);
    ~TInterrupcaoDoConsole();
    TInterrupcaoDoConsole(const TInterrupcaoDoConsole&) = delete;
    TInterrupcaoDoConsole& operator=(const TInterrupcaoDoConsole&) = delete;

private:
    struct Estado;
    std::unique_ptr<Estado> estado_;
};
