/* Preloaded into the campaign driver: counts the calls that change files
 * (writes, syncs, renames, links, unlinks, truncations, creations) once the
 * driver has armed it, and kills the process with SIGKILL just before the
 * VIGILO_CRASH_AT-th of them; with VIGILO_CRASH_ARMED=1 it is armed as it
 * is loaded, for programs that do not arm it (vigilo-admin). Writes to the
 * standard streams do not count, so the driver can report what it shows.
 * VIGILO_CRASH_COUNT names a file
 * that receives the number of calls counted when the process ends normally. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

/* Number of calls counted since the last arming. Each arming resets it to zero, and a normal exit
   writes it to the VIGILO_CRASH_COUNT file. */
static atomic_long counted;
/* Zero until armed. While it is zero every wrapper passes straight through without counting, and
   the exit report writes nothing. */
static atomic_int armed;
/* The number of the call that kills the process. With -1, or any value up to zero, calls are only
   counted. */
static long crash_at = -1;

/* Exported with default visibility so the driver can find it with dlsym and arm the shim at the
   moment it chooses. It reads VIGILO_CRASH_AT afresh: unset or empty gives -1, and text atol
   cannot read gives 0, so both only count. Resetting the count makes the numbering start at the
   arming, not at the load. */
__attribute__((visibility("default"))) void vigilo_crash_arm(void)
{
    const char* at = getenv("VIGILO_CRASH_AT");
    crash_at = at && *at ? atol(at) : -1;
    atomic_store(&counted, 0);
    atomic_store(&armed, 1);
}

static void step(void)
{
    if (!atomic_load(&armed))
        return;
    /* n is this call's number, counted from 1. With VIGILO_CRASH_AT=3 the first and second calls
       go through, and the third raises SIGKILL before its real call runs, so that change is never
       made. SIGKILL cannot be caught, so the exit report does not run either. */
    const long n = atomic_fetch_add(&counted, 1) + 1;
    if (crash_at > 0 && n >= crash_at)
        raise(SIGKILL);
}

/* Descriptors 0, 1 and 2 are the standard streams, so only higher descriptors are counted. */
static void step_fd(int fd)
{
    if (fd > 2)
        step();
}

/* Runs when the library is loaded, before the program's own code, so a program that never calls
   vigilo_crash_arm is counted from its very start. */
__attribute__((constructor)) static void armed_at_load(void)
{
    const char* armed_now = getenv("VIGILO_CRASH_ARMED");
    if (armed_now && armed_now[0] == '1')
        vigilo_crash_arm();
}

/* Runs only when the process ends normally, and writes only if a path is given and the shim was
   armed. */
__attribute__((destructor)) static void report(void)
{
    const char* path = getenv("VIGILO_CRASH_COUNT");
    if (!path || !*path || !atomic_load(&armed))
        return;
    /* Disarmed before the file is opened and written, so any of the report's own calls that reach
       these wrappers add nothing to the number written. */
    atomic_store(&armed, 0);
    FILE* out = fopen(path, "w");
    if (out) {
        fprintf(out, "%ld\n", atomic_load(&counted));
        fclose(out);
    }
}

/* Each wrapper looks up the next definition of its name after this library once, with RTLD_NEXT,
   and keeps it in a static pointer of its own. */
#define REAL(name) \
    static __typeof__(name)* real_##name; \
    if (!real_##name) \
        real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

/* O_TMPFILE includes the O_DIRECTORY bit, so it is tested as a whole mask; otherwise a plain
   directory open would count. O_CREAT or O_TRUNC count whether or not a file actually comes into
   being. */
static int creates(int flags)
{
    return (flags & (O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

ssize_t write(int fd, const void* buf, size_t count)
{
    REAL(write);
    /* Counted before the real call, so a kill at this call leaves this write undone. */
    step_fd(fd);
    return real_write(fd, buf, count);
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt)
{
    REAL(writev);
    step_fd(fd);
    return real_writev(fd, iov, iovcnt);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset)
{
    REAL(pwrite);
    step_fd(fd);
    return real_pwrite(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset)
{
    REAL(pwrite64);
    step_fd(fd);
    return real_pwrite64(fd, buf, count, offset);
}

ssize_t pwritev(int fd, const struct iovec* iov, int iovcnt, off_t offset)
{
    REAL(pwritev);
    step_fd(fd);
    return real_pwritev(fd, iov, iovcnt, offset);
}

int fsync(int fd)
{
    REAL(fsync);
    step_fd(fd);
    return real_fsync(fd);
}

int fdatasync(int fd)
{
    REAL(fdatasync);
    step_fd(fd);
    return real_fdatasync(fd);
}

int ftruncate(int fd, off_t length)
{
    REAL(ftruncate);
    step_fd(fd);
    return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    REAL(ftruncate64);
    step_fd(fd);
    return real_ftruncate64(fd, length);
}

int truncate(const char* path, off_t length)
{
    REAL(truncate);
    /* Path-based calls carry no descriptor to pick out the standard streams by, so every one of
       them counts once the shim is armed. */
    step();
    return real_truncate(path, length);
}

int rename(const char* from, const char* to)
{
    REAL(rename);
    step();
    return real_rename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    REAL(renameat);
    step();
    return real_renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    REAL(renameat2);
    step();
    return real_renameat2(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to)
{
    REAL(link);
    step();
    return real_link(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    REAL(linkat);
    step();
    return real_linkat(fromDir, from, toDir, to, flags);
}

int symlink(const char* target, const char* path)
{
    REAL(symlink);
    step();
    return real_symlink(target, path);
}

int unlink(const char* path)
{
    REAL(unlink);
    step();
    return real_unlink(path);
}

int unlinkat(int dir, const char* path, int flags)
{
    REAL(unlinkat);
    step();
    return real_unlinkat(dir, path, flags);
}

int rmdir(const char* path)
{
    REAL(rmdir);
    step();
    return real_rmdir(path);
}

int mkdir(const char* path, mode_t mode)
{
    REAL(mkdir);
    step();
    return real_mkdir(path, mode);
}

int mkdirat(int dir, const char* path, mode_t mode)
{
    REAL(mkdirat);
    step();
    return real_mkdirat(dir, path, mode);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length, unsigned int flags)
{
    REAL(copy_file_range);
    /* Only the descriptor written to decides whether the call counts; the source descriptor is
       only read. */
    step_fd(out);
    return real_copy_file_range(in, inOffset, out, outOffset, length, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count)
{
    REAL(sendfile);
    /* As with copy_file_range, the output descriptor is the one whose file changes. */
    step_fd(out);
    return real_sendfile(out, in, offset, count);
}

ssize_t sendfile64(int out, int in, off64_t* offset, size_t count)
{
    REAL(sendfile64);
    step_fd(out);
    return real_sendfile64(out, in, offset, count);
}

/* Opening with O_CREAT or O_TRUNC changes the directory or the file. */
#define OPEN_MODE(flags, mode) \
    mode_t mode = 0; \
    if (creates(flags)) { \
        va_list args; \
        va_start(args, flags); \
        mode = (mode_t)va_arg(args, int); \
        va_end(args); \
    }

int open(const char* path, int flags, ...)
{
    REAL(open);
    /* The mode is fetched when the flags create or truncate, read as int because variadic
       arguments are promoted; otherwise 0 is passed on. */
    OPEN_MODE(flags, mode)
    if (creates(flags))
        step();
    return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    REAL(open64);
    OPEN_MODE(flags, mode)
    if (creates(flags))
        step();
    return real_open64(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...)
{
    REAL(openat);
    OPEN_MODE(flags, mode)
    if (creates(flags))
        step();
    return real_openat(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...)
{
    REAL(openat64);
    OPEN_MODE(flags, mode)
    if (creates(flags))
        step();
    return real_openat64(dir, path, flags, mode);
}

/* A fortified program (_FORTIFY_SOURCE) opens through these when the flags
 * are not known at compile time and no mode is given: never O_CREAT, but
 * O_TRUNC may be among them. Declared here: glibc does so only for fortified
 * builds. */
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dir, const char* path, int flags);
int __openat64_2(int dir, const char* path, int flags);

/* These entry points take no mode, so the flags alone decide whether the open counts. */
int __open_2(const char* path, int flags)
{
    REAL(__open_2);
    if (creates(flags))
        step();
    return real___open_2(path, flags);
}

int __open64_2(const char* path, int flags)
{
    REAL(__open64_2);
    if (creates(flags))
        step();
    return real___open64_2(path, flags);
}

int __openat_2(int dir, const char* path, int flags)
{
    REAL(__openat_2);
    if (creates(flags))
        step();
    return real___openat_2(dir, path, flags);
}

int __openat64_2(int dir, const char* path, int flags)
{
    REAL(__openat64_2);
    if (creates(flags))
        step();
    return real___openat64_2(dir, path, flags);
}

int creat(const char* path, mode_t mode)
{
    REAL(creat);
    /* creat always creates or truncates, so it counts on every call once armed. */
    step();
    return real_creat(path, mode);
}
