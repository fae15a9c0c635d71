#ifndef NORVEL_STUDIO_SOCKETCALLS_H
#define NORVEL_STUDIO_SOCKETCALLS_H

// The few socket calls the studio's server makes itself, alike on Linux and
// on Windows (Winsock), where sockets are no file descriptors, poll is
// WSAPoll, calls are never interrupted by signals, and no pipe can wake a
// poll: a pair of loopback sockets does.
#include <httplib.h>  // socket_t, and the platform's socket headers

#include <cstddef>

#if defined(_WIN32)
#  include <winsock2.h>
#  include <ws2tcpip.h>
#else
#  include <arpa/inet.h>
#  include <fcntl.h>
#  include <netinet/in.h>
#  include <poll.h>
#  include <sys/socket.h>
#  include <unistd.h>

#  include <cerrno>
#endif

namespace NorvelStudio {

class SocketCalls {
public:
#if defined(_WIN32)
    using Poll = WSAPOLLFD;
    static constexpr int kNoSignal = 0;
    static constexpr int kDontWait = 0;  // recv only once a poll has found data
    static int PollAll(Poll* polled, std::size_t count, int milliseconds) {
        return WSAPoll(polled, static_cast<ULONG>(count), milliseconds);
    }
    static bool Interrupted() { return false; }
    static bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }
    static bool Valid(socket_t s) { return s != INVALID_SOCKET; }
    static socket_t None() { return INVALID_SOCKET; }
    static void Close(socket_t s) { closesocket(s); }
    static void ShutdownBoth(socket_t s) { shutdown(s, SD_BOTH); }
    static void ShutdownWrite(socket_t s) { shutdown(s, SD_SEND); }
#else
    using Poll = pollfd;
    static constexpr int kNoSignal = MSG_NOSIGNAL;
    static constexpr int kDontWait = MSG_DONTWAIT;
    static int PollAll(Poll* polled, std::size_t count, int milliseconds) {
        return poll(polled, static_cast<nfds_t>(count), milliseconds);
    }
    static bool Interrupted() { return errno == EINTR; }
    static bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }
    static bool Valid(socket_t s) { return s >= 0; }
    static socket_t None() { return -1; }
    static void Close(socket_t s) { close(s); }
    static void ShutdownBoth(socket_t s) { shutdown(s, SHUT_RDWR); }
    static void ShutdownWrite(socket_t s) { shutdown(s, SHUT_WR); }
#endif

    static long Receive(socket_t s, char* buffer, std::size_t size, int flags) {
        return static_cast<long>(recv(s, buffer, static_cast<int>(size), flags));
    }
    static long Send(socket_t s, const char* data, std::size_t size, int flags) {
        return static_cast<long>(send(s, data, static_cast<int>(size), flags));
    }

    // Two connected ends, [0] to poll and read, [1] to write a byte that
    // wakes the poll; false when none can be had.
    static bool WakePair(socket_t pair[2]) {
#if defined(_WIN32)
        pair[0] = pair[1] = INVALID_SOCKET;
        const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (listener == INVALID_SOCKET) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof a;
        bool ok = bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener, 1) == 0 &&
                  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) == 0;
        if (ok) {
            pair[1] = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            ok = pair[1] != INVALID_SOCKET && connect(pair[1], reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        }
        if (ok) pair[0] = accept(listener, nullptr, nullptr);
        closesocket(listener);
        u_long nonblocking = 1;
        if (!ok || pair[0] == INVALID_SOCKET || ioctlsocket(pair[0], FIONBIO, &nonblocking) != 0) {
            if (pair[0] != INVALID_SOCKET) closesocket(pair[0]);
            if (pair[1] != INVALID_SOCKET) closesocket(pair[1]);
            pair[0] = pair[1] = INVALID_SOCKET;
            return false;
        }
        return true;
#else
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            pair[0] = pair[1] = -1;
            return false;
        }
        pair[0] = fds[0];
        pair[1] = fds[1];
        return true;
#endif
    }
    static void Wake(socket_t s) {
        const char byte = 0;
#if defined(_WIN32)
        (void)send(s, &byte, 1, 0);
#else
        (void)!::write(s, &byte, 1);
#endif
    }
    static void Drain(socket_t s) {
        char chunk[256];
#if defined(_WIN32)
        while (recv(s, chunk, sizeof chunk, 0) > 0) {
        }
#else
        while (::read(s, chunk, sizeof chunk) > 0) {
        }
#endif
    }
};

}  // namespace NorvelStudio

#endif
