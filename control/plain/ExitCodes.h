#pragma once

// The exit status of a command-line call, as the README's table lists them.
namespace ExitCode {
constexpr int Success = 0;
// The program could not carry the command out (a capture that failed, a message box still open).
constexpr int CommandFailed = 1;
// Arguments not understood.
constexpr int Usage = 2;
// No program of this user runs on this display.
constexpr int NotRunning = 3;
// No safe conversation: the socket's folder is not private, the other end is not the user's own,
// or the program gave no reply.
constexpr int NoConversation = 4;
} // namespace ExitCode
