/* shared_stack_walk: the many-thread floor of the folder walk. THREADS threads
 * share a stack of open folder handles: each pops one, reads it with getdents64
 * into a 32 KiB buffer (the scanner's size), opens every subfolder relative to
 * it (no link followed), pushes the child handles and closes its own. Nothing
 * else: no order kept, no names matched, no details read. Prints the number of
 * entries below PATH as bare_walk counts them ("." and ".." left out, PATH
 * itself not counted), so that the two can be compared run for run.
 *
 *   shared_stack_walk [-v] PATH [THREADS]
 *
 * THREADS defaults to the cores the process may run on (taskset honoured).
 * -v prints the threads and the most handles open at once on standard error.
 *
 * Handles: the stack holds at most kStackSlots. A thread that finds it full
 * walks the child itself, depth first, pushing that child's own subfolders
 * again as soon as there is room. So at most kStackSlots + THREADS handles are
 * open while the stack has room, plus the levels of such a descent while it
 * stays full (one a level, per thread; -v shows how many it came to).
 *
 * Devices: like the scanner, the walk stays on PATH's file system. bare_walk
 * does not look, and the trees it is run on have no mount below them; to keep
 * the floor as cheap as the bare walk, the mount table is read once at the
 * start and a subfolder's device is only compared with PATH's (one statx a
 * folder, which also sees bind mounts of the same file system) when some mount
 * point lies below PATH. Without /proc/self/mountinfo every folder is checked.
 *
 * The descent uses the thread's native stack, 32 KiB a level, as bare_walk
 * does; the threads get 64 MiB of stack each, enough for some 2,000 levels of
 * descent with the stack full. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBufferSize = 32 * 1024, kStackSlots = 128, kMaxThreads = 1024 };

static struct {
    pthread_mutex_t lock;
    pthread_cond_t work; /* signalled when a handle is pushed or the walk ends */
    int handles[kStackSlots];
    int size;
    int busy;    /* threads holding a popped handle */
    int waiting; /* threads asleep on `work` */
    int done;
} shared = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, {0}, 0, 0, 0, 0};

static int check_devices;
static dev_t root_major, root_minor;
static atomic_int open_handles;
static atomic_int peak_handles;

static void CountOpen(void) {
    const int now = atomic_fetch_add_explicit(&open_handles, 1, memory_order_relaxed) + 1;
    int peak = atomic_load_explicit(&peak_handles, memory_order_relaxed);
    while (now > peak && !atomic_compare_exchange_weak_explicit(&peak_handles, &peak, now, memory_order_relaxed,
                                                                memory_order_relaxed)) {
    }
}

static void Close(int fd) {
    atomic_fetch_sub_explicit(&open_handles, 1, memory_order_relaxed);
    close(fd);
}

/* Pushes FD unless the stack is full; then the caller keeps it. */
static int TryPush(int fd) {
    pthread_mutex_lock(&shared.lock);
    const int pushed = shared.size < kStackSlots;
    if (pushed) {
        shared.handles[shared.size++] = fd;
        if (shared.waiting > 0)
            pthread_cond_signal(&shared.work);
    }
    pthread_mutex_unlock(&shared.lock);
    return pushed;
}

/* The next handle to read, or -1 once every thread is idle and the stack is
 * empty: then nobody can push again. */
static int Pop(void) {
    pthread_mutex_lock(&shared.lock);
    --shared.busy;
    while (shared.size == 0 && !shared.done) {
        if (shared.busy == 0) {
            shared.done = 1;
            pthread_cond_broadcast(&shared.work);
            break;
        }
        ++shared.waiting;
        pthread_cond_wait(&shared.work, &shared.lock);
        --shared.waiting;
    }
    int fd = -1;
    if (shared.size > 0) {
        fd = shared.handles[--shared.size];
        ++shared.busy;
    }
    pthread_mutex_unlock(&shared.lock);
    return fd;
}

static int OnRootDevice(int fd) {
    struct statx st;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &st) != 0)
        return 0;
    if ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return 0;
    return st.stx_dev_major == root_major && st.stx_dev_minor == root_minor;
}

/* Reads FD (without closing it) and hands its subfolders to the stack, or
 * walks them here while the stack is full. */
static unsigned long long Read(int fd) {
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
            if (child < 0)
                continue;
            CountOpen();
            if (check_devices && !OnRootDevice(child)) {
                Close(child);
                continue;
            }
            if (TryPush(child))
                continue;
            entries += Read(child);
            Close(child);
        }
    }
    return entries;
}

static void* Worker(void* out) {
    unsigned long long entries = 0;
    int fd;
    while ((fd = Pop()) >= 0) {
        entries += Read(fd);
        Close(fd);
    }
    *(unsigned long long*)out = entries;
    return NULL;
}

/* Whether a mount point lies strictly below ROOT (a resolved path). Mount
 * points are escaped in the table (" " as "\040" and so on). */
static int MountBelow(const char* root) {
    FILE* table = fopen("/proc/self/mountinfo", "re");
    if (!table)
        return 1;
    const size_t root_length = strcmp(root, "/") == 0 ? 0 : strlen(root);
    char* line = NULL;
    size_t capacity = 0;
    int found = 0;
    while (!found && getline(&line, &capacity, table) > 0) {
        /* id parent major:minor root mount-point ... */
        char* field = line;
        for (int k = 0; k < 4 && field; ++k) {
            field = strchr(field, ' ');
            if (field)
                ++field;
        }
        if (!field)
            continue;
        char point[PATH_MAX];
        size_t length = 0;
        for (const char* c = field; *c && *c != ' ' && length + 1 < sizeof point; ++c) {
            if (c[0] == '\\' && c[1] >= '0' && c[1] <= '7' && c[2] >= '0' && c[2] <= '7' && c[3] >= '0' &&
                c[3] <= '7') {
                point[length++] = (char)((c[1] - '0') * 64 + (c[2] - '0') * 8 + (c[3] - '0'));
                c += 3;
            } else {
                point[length++] = *c;
            }
        }
        point[length] = 0;
        found = length > root_length + 1 && strncmp(point, root, root_length) == 0 && point[root_length] == '/';
    }
    free(line);
    fclose(table);
    return found;
}

static int AllowedCores(void) {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int)online : 1;
}

int main(int argc, char** argv) {
    int verbose = 0;
    int arg = 1;
    if (arg < argc && strcmp(argv[arg], "-v") == 0) {
        verbose = 1;
        ++arg;
    }
    const char* path = arg < argc ? argv[arg++] : ".";
    int threads = AllowedCores();
    if (arg < argc) {
        char* end;
        const long value = strtol(argv[arg++], &end, 10);
        if (*end || value < 1 || value > kMaxThreads) {
            fprintf(stderr, "shared_stack_walk: THREADS must be 1 to %d\n", kMaxThreads);
            return 2;
        }
        threads = (int)value;
    }
    if (arg < argc) {
        fprintf(stderr, "usage: shared_stack_walk [-v] PATH [THREADS]\n");
        return 2;
    }

    const int root = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        perror("shared_stack_walk");
        return 1;
    }
    CountOpen();
    char resolved[PATH_MAX];
    check_devices = !realpath(path, resolved) || MountBelow(resolved);
    if (check_devices) {
        struct statx st;
        if (statx(root, "", AT_EMPTY_PATH, STATX_TYPE, &st) != 0) {
            perror("shared_stack_walk");
            return 1;
        }
        root_major = st.stx_dev_major;
        root_minor = st.stx_dev_minor;
    }

    /* The root is the first handle on the stack; every thread starts as if it
     * had just finished a folder. */
    shared.handles[shared.size++] = root;
    shared.busy = threads;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64u << 20);
    pthread_t ids[kMaxThreads];
    unsigned long long counts[kMaxThreads];
    for (int k = 0; k < threads; ++k) {
        if (pthread_create(&ids[k], &attributes, Worker, &counts[k]) != 0) {
            perror("shared_stack_walk: pthread_create");
            return 1;
        }
    }
    unsigned long long entries = 0;
    for (int k = 0; k < threads; ++k) {
        pthread_join(ids[k], NULL);
        entries += counts[k];
    }
    printf("%llu\n", entries);
    if (verbose)
        fprintf(stderr, "threads %d, device checks %s, most handles open at once %d\n", threads,
                check_devices ? "on" : "off (no mount below the root)", atomic_load(&peak_handles));
    return 0;
}
