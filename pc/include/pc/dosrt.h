// The C runtime of DOS programs: streams, files, directories, environment,
// time, random numbers and processes over DOS calls (int 21h through PcInt86),
// and the floating-point routines with their math-error hook, under names of
// its own so that it never meets the host's C library.
//
// Streams behave as under a DOS compiler: a text stream reads CR LF as LF and
// stops at Ctrl-Z, writes LF as CR LF; a binary stream ("b") is untouched.
// Failing calls leave the DOS error number in dos_doserrno and a C error
// number in dos_errno.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- errors ----
extern int dos_errno;     // DOS_E* below
extern int dos_doserrno;  // the DOS error number of the last failing call
enum {
    DOS_ENOENT = 2,
    DOS_EBADF = 9,
    DOS_ENOMEM = 12,
    DOS_EACCES = 13,
    DOS_EEXIST = 17,
    DOS_EXDEV = 18,
    DOS_EINVAL = 22,
    DOS_EMFILE = 24,
    DOS_ENOSPC = 28,
    DOS_EDOM = 33,    // a math argument outside the function's domain
    DOS_ERANGE = 34,  // a math result out of range
};

// ---- handles (no translation: these are DOS handles as they are) ----
enum {
    DOS_O_RDONLY = 0x0000,
    DOS_O_WRONLY = 0x0001,
    DOS_O_RDWR = 0x0002,
    DOS_O_APPEND = 0x0010,
    DOS_O_CREAT = 0x0020,
    DOS_O_TRUNC = 0x0040,
    DOS_O_EXCL = 0x0080,
    DOS_O_TEXT = 0x0100,  // accepted, handles are never translated
    DOS_O_BINARY = 0x0200,
};
enum { DOS_SEEK_SET = 0, DOS_SEEK_CUR = 1, DOS_SEEK_END = 2 };
int dos_open(const char* path, int flags);    // handle or -1
int dos_creat(const char* path, int attrib);  // int 21h 3Ch
int dos_close(int fd);                        // 0 or -1
int dos_read(int fd, void* buf, unsigned n);  // bytes read or -1
int dos_write(int fd, const void* buf, unsigned n);
int32_t dos_lseek(int fd, int32_t offset, int whence);  // new position or -1
int dos_dup(int fd);
int dos_dup2(int fd, int fd2);
int dos_isatty(int fd);  // 1 for a character device
// File date and time in DOS packed form (int 21h 5700h/5701h).
int dos_getftime(int fd, uint16_t* date, uint16_t* time);
int dos_setftime(int fd, uint16_t date, uint16_t time);

// ---- streams ----
typedef struct DOS_FILE DOS_FILE;
#define DOS_EOF       (-1)
#define DOS_BUFSIZ    512
#define DOS_FOPEN_MAX 20
DOS_FILE* dos_stdin_f(void);
DOS_FILE* dos_stdout_f(void);
DOS_FILE* dos_stderr_f(void);
#define dos_stdin  (dos_stdin_f())
#define dos_stdout (dos_stdout_f())
#define dos_stderr (dos_stderr_f())

DOS_FILE* dos_fopen(const char* path, const char* mode);
DOS_FILE* dos_fdopen(int fd, const char* mode);
int dos_fclose(DOS_FILE* f);
size_t dos_fread(void* buf, size_t size, size_t n, DOS_FILE* f);
size_t dos_fwrite(const void* buf, size_t size, size_t n, DOS_FILE* f);
char* dos_fgets(char* s, int n, DOS_FILE* f);
int dos_fputs(const char* s, DOS_FILE* f);
int dos_fputc(int c, DOS_FILE* f);
int dos_fgetc(DOS_FILE* f);
#define dos_putc dos_fputc
#define dos_getc dos_fgetc
int dos_putchar(int c);
int dos_getchar(void);
int dos_ungetc(int c, DOS_FILE* f);
int dos_fprintf(DOS_FILE* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int dos_vfprintf(DOS_FILE* f, const char* fmt, va_list ap);
int dos_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int dos_vprintf(const char* fmt, va_list ap);
int dos_puts(const char* s);
int dos_fflush(DOS_FILE* f);  // null: every stream
int dos_fseek(DOS_FILE* f, int32_t offset, int whence);
int32_t dos_ftell(DOS_FILE* f);
void dos_rewind(DOS_FILE* f);
int dos_feof(DOS_FILE* f);
int dos_ferror(DOS_FILE* f);
void dos_clearerr(DOS_FILE* f);
int dos_fileno(DOS_FILE* f);
int dos_remove(const char* path);
int dos_rename(const char* from, const char* to);
#define DOS_L_tmpnam 13
char* dos_tmpnam(char* buf);  // buf of DOS_L_tmpnam bytes, or null for a static one

// ---- directories and drives ----
char* dos_getcwd(char* buf, int size);  // "C:\DIR\SUB"
int dos_chdir(const char* path);        // directory only, not the drive
int dos_mkdir(const char* path);
int dos_rmdir(const char* path);
int dos_getdrive(void);             // 1 = A:
int dos_setdrive(int drive);        // 1 = A:; 0 or -1
int dos_getattr(const char* path);  // attribute byte or -1
enum {
    DOS_A_RDONLY = 0x01,
    DOS_A_HIDDEN = 0x02,
    DOS_A_SYSTEM = 0x04,
    DOS_A_VOLID = 0x08,
    DOS_A_SUBDIR = 0x10,
    DOS_A_ARCH = 0x20,
};
// The disk transfer area of a directory search, as DOS lays it out.
#pragma pack(push, 1)
struct dos_find_t {
    uint8_t reserved[21];
    uint8_t attrib;
    uint16_t wr_time;
    uint16_t wr_date;
    uint32_t size;
    char name[13];
};
#pragma pack(pop)
int dos_findfirst(const char* pattern, int attrib, struct dos_find_t* f);  // 0 or DOS error
int dos_findnext(struct dos_find_t* f);

// ---- environment ----
// The program's own copy of its environment block, "NAME=value" strings.
extern char** dos_environ;
char* dos_getenv(const char* name);
int dos_putenv(const char* str);  // "NAME=value"; "NAME=" removes
int dos_setenv(const char* name, const char* value, int overwrite);  // value null removes
// The command tail of the program segment prefix, without the leading length
// byte and the closing CR.
const char* dos_command_tail(void);
// Splits a command tail into arguments the way the compiler's start-up code
// does: blanks separate; double quotes group and are removed; \" is a quote
// within an argument; other backslashes are kept. argv gets up to max
// pointers into storage allocated for the call (freed only at exit) and a
// terminating null; answers the count.
int dos_parse_tail(const char* tail, int len, char** argv, int max);

// ---- time ----
typedef int64_t dos_time_t;
struct dos_tm {
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};
// Seconds since 1 January 1970 UTC, from the DOS date and time (local time
// as TZ describes it).
dos_time_t dos_time(dos_time_t* t);
struct dos_tm* dos_gmtime(const dos_time_t* t);
struct dos_tm* dos_localtime(const dos_time_t* t);
// The last second the compiler's unsigned 32-bit time holds (early 2106).
#define DOS_TIME_MAX 4294967295LL
// Local calendar to seconds, normalising tm; (dos_time_t)-1, tm unchanged,
// for a moment before 1970 or after DOS_TIME_MAX.
dos_time_t dos_mktime(struct dos_tm* tm);
size_t dos_strftime(char* s, size_t max, const char* fmt, const struct dos_tm* tm);
char* dos_asctime(const struct dos_tm* tm);
char* dos_ctime(const dos_time_t* t);
// TZ as a DOS compiler reads it: "EST5EDT", "JST-9", "NQT3:30",
// "CET-1CEST,M3.5.0/2,M10.5.0/3". Unset means EST5EDT.
void dos_tzset(void);
extern long dos_timezone;  // seconds west of UTC
extern int dos_daylight;   // 1 when the zone has a daylight-saving part
extern char* dos_tzname[2];

// ---- random numbers (the compiler library's 15-bit generator) ----
#define DOS_RAND_MAX 32767
int dos_rand(void);
void dos_srand(unsigned seed);

// ---- floating-point routines ----
// A domain error, a singularity, an overflow or an underflow (a result below
// the smallest normal double, then 0) is offered to the math-error hook:
// when there is none or it answers 0, "name: TYPE error" goes to standard
// error and dos_errno becomes DOS_EDOM (domain, singularity) or DOS_ERANGE.
// The routine answers the record's retval, which the hook may change.
enum {
    DOS_DOMAIN = 1,
    DOS_SING = 2,
    DOS_OVERFLOW = 3,
    DOS_UNDERFLOW = 4,
    DOS_TLOSS = 5,  // total loss of significance
    DOS_PLOSS = 6,  // partial loss of significance
};
struct dos_exception {
    int type;          // DOS_DOMAIN ... DOS_PLOSS
    const char* name;  // the function's name: "sqrt"
    double arg1, arg2;
    double retval;  // what the routine answers
};
typedef int (*dos_matherr_t)(struct dos_exception* e);
dos_matherr_t dos_set_matherr(dos_matherr_t hook);  // null: the library's own; answers the old
double dos_sqrt(double x);
double dos_log(double x);
double dos_exp(double x);
double dos_pow(double x, double y);
double dos_sin(double x);
double dos_cos(double x);
double dos_tan(double x);
double dos_asin(double x);
double dos_acos(double x);
double dos_atan(double x);
double dos_atan2(double y, double x);
double dos_floor(double x);
double dos_ceil(double x);
double dos_fabs(double x);

// ---- processes ----
// Runs a program (full DOS path, or a name searched as int 21h 4B00h finds
// it) with a command tail, waiting for it. Answers the exit code (int 21h
// 4Dh) or -1 with dos_doserrno set.
int dos_spawn(const char* path, const char* tail);
// Runs a command line through the interpreter named by COMSPEC ("/C cmd").
// A null cmd asks whether there is one (1 or 0).
int dos_system(const char* cmd);
int dos_atexit(void (*fn)(void));
// Flushes every stream, runs the atexit functions and ends the program with
// int 21h 4Ch.
[[noreturn]] void dos_exit(int code);

#ifdef __cplusplus
}
#endif
