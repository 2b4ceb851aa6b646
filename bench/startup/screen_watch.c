/* Watches what the X screen shows, to tell when a page is first on screen
 * (not when an engine says it loaded, but when its pixels reach the server).
 *
 *   screen_watch DURATION_MS STEP_MS MARKER [ENOUGH]
 *
 * Every STEP_MS it reads the whole root window through shared memory and
 * keeps a coarse sample of it (every 16th pixel both ways) when the sample
 * differs from the last one kept. After DURATION_MS the last sample is the
 * settled screen; it prints one line per kept sample,
 *   frame <unix ms> <share of sampled pixels equal to the settled screen> <marker samples>
 * where the last figure counts samples of exactly the colour MARKER
 * (RRGGBB hex), one the awaited page shows in solid blocks and the screen
 * before it does not. Ends by itself; waits up to DURATION_MS for the
 * display to accept it. With ENOUGH it ends early, after the first sample
 * with at least ENOUGH marker samples (then the last sample is that one).
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

enum { kStride = 16 };

typedef struct {
    long long ms;
    uint32_t* sample;
} Frame;

static long long now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static void sleep_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: screen_watch DURATION_MS STEP_MS MARKER [ENOUGH]\n");
        return 2;
    }
    const long duration = strtol(argv[1], NULL, 10);
    const long step = strtol(argv[2], NULL, 10);
    const uint32_t marker = (uint32_t)strtoul(argv[3], NULL, 16) & 0xFFFFFFu;
    const long enough = argc == 5 ? strtol(argv[4], NULL, 10) : 0;
    if (duration <= 0 || step <= 0) {
        fprintf(stderr, "screen_watch: durations are positive milliseconds\n");
        return 2;
    }
    const long long start = now_ms();
    const long long end = start + duration;

    Display* display = NULL;
    while (!(display = XOpenDisplay(NULL))) {
        if (now_ms() > end) {
            fprintf(stderr, "screen_watch: cannot open the display\n");
            return 1;
        }
        sleep_ms(step);
    }
    if (!XShmQueryExtension(display)) {
        fprintf(stderr, "screen_watch: the display has no shared-memory images\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    XShmSegmentInfo shm;
    memset(&shm, 0, sizeof shm);
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                    ZPixmap, NULL, &shm, width, height);
    if (!image) {
        fprintf(stderr, "screen_watch: cannot make a shared-memory image\n");
        return 1;
    }
    shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * image->height, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
        fprintf(stderr, "screen_watch: no shared memory segment\n");
        return 1;
    }
    shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, NULL);  /* gone once both sides detach */

    const int columns = (width + kStride - 1) / kStride;
    const int rows = (height + kStride - 1) / kStride;
    const size_t count = (size_t)columns * rows;
    size_t kept = 0, room = 64;
    Frame* frames = malloc(room * sizeof *frames);
    uint32_t* current = malloc(count * sizeof *current);
    if (!frames || !current) return 1;

    while (now_ms() <= end) {
        const long long taken = now_ms();
        if (XShmGetImage(display, root, image, 0, 0, AllPlanes)) {
            size_t i = 0;
            for (int y = 0; y < height; y += kStride) {
                for (int x = 0; x < width; x += kStride) current[i++] = (uint32_t)XGetPixel(image, x, y) & 0xFFFFFFu;
            }
            if (kept == 0 || memcmp(current, frames[kept - 1].sample, count * sizeof *current) != 0) {
                if (kept == room) {
                    room *= 2;
                    Frame* grown = realloc(frames, room * sizeof *frames);
                    if (!grown) return 1;
                    frames = grown;
                }
                frames[kept].ms = taken;
                frames[kept].sample = malloc(count * sizeof *current);
                if (!frames[kept].sample) return 1;
                memcpy(frames[kept].sample, current, count * sizeof *current);
                kept++;
                if (enough > 0) {
                    size_t marked = 0;
                    for (size_t k = 0; k < count; k++) marked += current[k] == marker;
                    if (marked >= (size_t)enough) break;
                }
            }
        }
        const long long next = taken + step;
        const long long left = next - now_ms();
        if (left > 0) sleep_ms((long)left);
    }

    const uint32_t* settled = kept ? frames[kept - 1].sample : NULL;
    for (size_t f = 0; f < kept; f++) {
        size_t same = 0, marked = 0;
        for (size_t i = 0; i < count; i++) {
            same += frames[f].sample[i] == settled[i];
            marked += frames[f].sample[i] == marker;
        }
        printf("frame %lld %.4f %zu\n", frames[f].ms, (double)same / (double)count, marked);
        free(frames[f].sample);
    }
    free(frames);
    free(current);
    XShmDetach(display, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    return 0;
}
