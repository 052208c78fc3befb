/* bare_walk: the floor of the folder-walk benchmark. Reads every folder below
 * PATH with getdents64, each opened relative to its parent as the scanner opens
 * them, and does nothing else; prints the number of entries (".." and "."
 * left out, PATH itself not counted). Same 32 KiB listing buffer as the
 * scanner's. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

enum { kBufferSize = 32 * 1024 };

static unsigned long long Walk(int fd) {
    char buffer[kBufferSize];
    unsigned long long entries = 0;
    ssize_t n;
    while ((n = getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t pos = 0; pos < n;) {
            const struct dirent64* d = (const struct dirent64*)(buffer + pos);
            pos += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            ++entries;
            if (d->d_type != DT_DIR)
                continue;
            const int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                entries += Walk(child);
                close(child);
            }
        }
    }
    return entries;
}

int main(int argc, char** argv) {
    const int fd = open(argc > 1 ? argv[1] : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        perror("bare_walk");
        return 1;
    }
    printf("%llu\n", Walk(fd));
    close(fd);
    return 0;
}
