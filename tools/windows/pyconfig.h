/* The facts of CPython 3.12 on Windows x64 that the interpreter's headers
 * read, for the compile-only check of the modules for that platform
 * (scripts/check-windows-compile.sh). Only for that check: it builds nothing
 * that runs. */
#ifndef Py_CONFIG_H
#define Py_CONFIG_H

#if !defined(_WIN64)
#error "this configuration describes a Windows x64 target only"
#endif

#include <limits.h>

/* The platform: 64-bit Windows with native threads. */
#define MS_WIN32
#define MS_WIN64
#define MS_WINDOWS
#define NT_THREADS
#define WITH_THREAD
#define PLATFORM "win32"

/* LLP64: int and long are 32 bits, long long and pointers 64. */
#define SIZEOF_SHORT 2
#define SIZEOF_INT 4
#define SIZEOF_LONG 4
#define SIZEOF_LONG_LONG 8
#define SIZEOF_VOID_P 8
#define SIZEOF_SIZE_T 8
#define SIZEOF_UINTPTR_T 8
#define SIZEOF_FLOAT 4
#define SIZEOF_DOUBLE 8
#define SIZEOF_TIME_T 8
#define SIZEOF_OFF_T 4
#define SIZEOF_FPOS_T 8
#define SIZEOF_PID_T SIZEOF_INT
#define SIZEOF_WCHAR_T 2
#define SIZEOF__BOOL 1
#define ALIGNOF_SIZE_T 8
#define ALIGNOF_LONG 4
#define ALIGNOF_MAX_ALIGN_T 8

/* The C library has no ssize_t: the interpreter names its own. */
typedef long long Py_ssize_t;
#define HAVE_PY_SSIZE_T 1
#define PY_SSIZE_T_MAX LLONG_MAX

/* The interpreter is a DLL: its functions and data are imported
 * (__declspec(dllimport)) and a module's PyInit_ function is exported
 * (__declspec(dllexport)). */
#define Py_ENABLE_SHARED 1
#define HAVE_DECLSPEC_DLL

#define HAVE_STDDEF_H 1
#define HAVE_WCHAR_H 1
#define WITH_PYMALLOC 1
#define WITH_DOC_STRINGS 1

#endif /* Py_CONFIG_H */
