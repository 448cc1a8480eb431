/* What `tessora --capture` would cost as a process that loads no toolkit: connects to the socket
 * given as the argument, sends the capture request and waits for the reply, as the real client
 * does (without its checks). A reference for bench/command_line_vs_scrot only. */
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 2 || strlen(argv[1]) >= sizeof(((struct sockaddr_un *)0)->sun_path))
        return 2;
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    strcpy(address.sun_path, argv[1]);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, (struct sockaddr *)&address, sizeof address) != 0)
        return 3;
    static const char request[] = "capture\n";
    if (write(fd, request, sizeof request - 1) != sizeof request - 1)
        return 4;
    char reply[4096];
    size_t length = 0;
    ssize_t got;
    while (length < sizeof reply - 1 && (got = read(fd, reply + length, sizeof reply - 1 - length)) > 0)
        length += (size_t)got;
    reply[length] = 0;
    close(fd);
    return strncmp(reply, "OK\n", 3) == 0 ? 0 : 1;
}
