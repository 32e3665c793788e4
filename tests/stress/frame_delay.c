/* The frame-callback thread of Qt's Wayland client made slow, as a preempted thread is: loaded
 * with LD_PRELOAD, QMetaObject::invokeMethodImpl waits 50 ms before it goes on when
 * QtWaylandClient::QWaylandWindow::handleFrameCallback calls it on a thread other than the
 * main one. That call is made while the thread holds the window's frame lock, so the window's
 * last frame is handled for 50 ms: long enough for a dialog that closes meanwhile to be freed
 * under it, where nothing orders the two threads (QtWayland before 6.5).
 *
 * For the stress run of scripts/stress-dialog-closes only; never part of the program. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdbool.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define INVOKE "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv"
#define CALLER "_ZN15QtWaylandClient14QWaylandWindow19handleFrameCallbackEv"

typedef bool (*Invoke)(void* object, void* slot, int type, void* result);

/* QMetaObject::invokeMethodImpl(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType,
 * void*), by its mangled name. */
bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    void* object, void* slot, int type, void* result) {
    static Invoke real;
    if (real == NULL) real = (Invoke)dlsym(RTLD_NEXT, INVOKE);
    Dl_info caller;
    if (syscall(SYS_gettid) != getpid() && dladdr(__builtin_return_address(0), &caller) != 0 &&
        caller.dli_sname != NULL && strcmp(caller.dli_sname, CALLER) == 0) {
        const struct timespec delay = {0, 50 * 1000 * 1000};
        nanosleep(&delay, NULL);
    }
    return real(object, slot, type, result);
}
