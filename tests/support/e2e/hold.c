/* Peers that hold a connection and say nothing, until killed.
 *   hold tcp PORTFILE   listens on a free loopback port (written to PORTFILE), takes every
 *                       connection and never answers: a data server that stalls.
 *   hold unix PATH N    opens N connections to the Unix socket at PATH; every other one
 *                       sends half a request line, the rest send nothing. Prints "ready"
 *                       once all are connected.
 *   hold fill PATH      opens connections to the Unix socket at PATH until its listener's
 *                       queue is full (a listener that does not accept them), then prints
 *                       "ready".
 *   hold slow PORTFILE FILE
 *                       listens on a free loopback port (written to PORTFILE) and answers
 *                       every request with FILE, 256 bytes every 5 ms: a data server on a
 *                       slow line. */
#include <arpa/inet.h>
#include <errno.h>
#include <signal.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

/* A listener on a free loopback port, the port written to portFile; -1 when there is none. */
static int Listen(const char* portFile) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, (struct sockaddr*)&a, sizeof a) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, (struct sockaddr*)&a, &len) != 0)
        return -1;
    FILE* out = fopen(portFile, "w");
    if (!out)
        return -1;
    fprintf(out, "%d\n", ntohs(a.sin_port));
    fclose(out);
    return fd;
}

static int Tcp(const char* portFile) {
    int fd = Listen(portFile);
    if (fd < 0)
        return 1;
    for (;;) {
        int c = accept(fd, NULL, NULL);
        (void)c; /* kept open, never read, never answered */
        if (c < 0)
            sleep(1);
    }
}

static int Unix(const char* path, int n) {
    struct sockaddr_un a;
    memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof a.sun_path)
        return 1;
    strcpy(a.sun_path, path);
    for (int i = 0; i < n; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || connect(fd, (struct sockaddr*)&a, sizeof a) != 0) {
            perror("connect");
            return 1;
        }
        if (i % 2 && write(fd, "{\"op\":\"win", 10) != 10)
            return 1;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;)
        pause();
}

static int Slow(const char* portFile, const char* file) {
    FILE* in = fopen(file, "rb");
    static char body[1 << 20];
    size_t size = in ? fread(body, 1, sizeof body, in) : 0;
    if (!in)
        return 1;
    fclose(in);
    int fd = Listen(portFile);
    if (fd < 0)
        return 1;
    signal(SIGPIPE, SIG_IGN);
    for (;;) {
        int c = accept(fd, NULL, NULL);
        if (c < 0)
            continue;
        char request[8192];
        size_t got = 0;
        while (got < sizeof request - 1) { /* the request's headers, to their blank line */
            ssize_t n = read(c, request + got, sizeof request - 1 - got);
            if (n <= 0)
                break;
            got += (size_t)n;
            request[got] = 0;
            if (strstr(request, "\r\n\r\n"))
                break;
        }
        char head[128];
        int h =
            snprintf(head, sizeof head,
                     "HTTP/1.1 200 OK\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n", size);
        int ok = write(c, head, (size_t)h) == h;
        for (size_t sent = 0; ok && sent < size; sent += 256) {
            size_t piece = size - sent < 256 ? size - sent : 256;
            ok = write(c, body + sent, piece) == (ssize_t)piece;
            usleep(5000);
        }
        close(c);
    }
}

static int Fill(const char* path) {
    struct sockaddr_un a;
    memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof a.sun_path)
        return 1;
    strcpy(a.sun_path, path);
    for (int i = 0; i < 10000; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return 1;
        if (connect(fd, (struct sockaddr*)&a, sizeof a) != 0) {
            if (errno != EAGAIN) {
                perror("connect");
                return 1;
            }
            close(fd);
            printf("ready\n");
            fflush(stdout);
            for (;;)
                pause();
        }
    }
    fprintf(stderr, "the queue never filled\n");
    return 1;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "tcp") == 0)
        return Tcp(argv[2]);
    if (argc == 4 && strcmp(argv[1], "unix") == 0)
        return Unix(argv[2], atoi(argv[3]));
    if (argc == 3 && strcmp(argv[1], "fill") == 0)
        return Fill(argv[2]);
    if (argc == 4 && strcmp(argv[1], "slow") == 0)
        return Slow(argv[2], argv[3]);
    fprintf(stderr, "usage: hold tcp PORTFILE | hold unix PATH N | hold fill PATH | "
                    "hold slow PORTFILE FILE\n");
    return 2;
}
