/* A keyboard for the end-to-end tests on a wlroots compositor: the compositor's own
 * virtual-keyboard protocol presses its keys, so what the program gets is real input from the
 * compositor, with its keyboard focus.
 *
 *   virtual_keyboard CHARACTERS   (UTF-8: every character that will be typed)
 *
 * The keymap holds a key for each of the characters, and Return, Escape, Tab and BackSpace, and
 * is handed to the compositor before anything is typed; it never changes afterwards, so a
 * program that reads its keys late still reads them under the keymap they were sent with (a
 * keymap made anew for each command, as a one-shot typing tool makes it, loses keys then).
 * Prints "ready" once the compositor has the keyboard, then reads one command a line and
 * answers "ok" once the compositor has handled it:
 *
 *   type TEXT              each character of TEXT pressed and released
 *   key [MOD+]...NAME      NAME (one character, or Return, Escape, Tab, BackSpace) pressed and
 *                          released with the modifiers held (ctrl, alt, shift)
 *
 * A character or key outside the keymap is an error, not a key sent some other way. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "client.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

static struct zwp_virtual_keyboard_manager_v1* manager;
static struct wl_seat* seat;

/* The keys: the named ones first, then one per character. Key k has the evdev code k + 1, which
 * XKB numbers k + 9. */
enum { MaxKeys = 240 };
static const char* const named[] = {"Return", "Escape", "Tab", "BackSpace"};
enum { NamedCount = sizeof named / sizeof named[0] };
static uint32_t characters[MaxKeys];
static int characterCount;

/* One UTF-8 character from *text, which moves past it; 0 at the end, -1 when malformed. */
static long NextCharacter(const char** text) {
    const unsigned char* s = (const unsigned char*)*text;
    if (*s == 0) return 0;
    int length = *s < 0x80             ? 1
                 : (*s & 0xE0) == 0xC0 ? 2
                 : (*s & 0xF0) == 0xE0 ? 3
                 : (*s & 0xF8) == 0xF0 ? 4
                                       : 0;
    if (length == 0) return -1;
    long c = length == 1 ? *s : *s & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80) return -1;
        c = c << 6 | (s[k] & 0x3F);
    }
    *text += length;
    return c;
}

static int KeyOfCharacter(long c) {
    for (int k = 0; k < characterCount; ++k)
        if (characters[k] == (uint32_t)c) return NamedCount + k;
    return -1;
}

static int KeyOfName(const char* name) {
    for (int k = 0; k < NamedCount; ++k)
        if (strcmp(named[k], name) == 0) return k;
    const char* rest = name;
    long c = NextCharacter(&rest);
    return c > 0 && *rest == 0 ? KeyOfCharacter(c) : -1;
}

/* The keymap in XKB's text form: each character as its Unicode keysym (xkbcommon gives those of
 * Latin-1 their classic numbers), the standard types and modifier rules. */
static char* Keymap(void) {
    size_t size = 4096 + (size_t)(NamedCount + characterCount) * 48;
    char* text = malloc(size);
    if (text == NULL) return NULL;
    int keys = NamedCount + characterCount;
    size_t n = (size_t)snprintf(
        text, size, "xkb_keymap {\nxkb_keycodes \"hexlife\" {\nminimum = 8;\nmaximum = %d;\n",
        keys + 9);
    for (int k = 0; k < keys; ++k)
        n += (size_t)snprintf(text + n, size - n, "<K%d> = %d;\n", k, k + 9);
    n += (size_t)snprintf(text + n, size - n,
                          "};\nxkb_types \"hexlife\" { include \"complete\" };\n"
                          "xkb_compat \"hexlife\" { include \"complete\" };\n"
                          "xkb_symbols \"hexlife\" {\n");
    for (int k = 0; k < NamedCount; ++k)
        n += (size_t)snprintf(text + n, size - n, "key <K%d> {[ %s ]};\n", k, named[k]);
    for (int k = 0; k < characterCount; ++k)
        n += (size_t)snprintf(text + n, size - n, "key <K%d> {[ U%04X ]};\n", NamedCount + k,
                              characters[k]);
    snprintf(text + n, size - n, "};\n};\n");
    return text;
}

static struct wl_display* display;
static struct zwp_virtual_keyboard_v1* keyboard;

static void Press(int key, uint32_t modifiers) {
    zwp_virtual_keyboard_v1_modifiers(keyboard, modifiers, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard, Now(), (uint32_t)key + 1, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard, Now(), (uint32_t)key + 1, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (modifiers != 0) zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
}

/* "ctrl+alt+s": the modifier mask (XKB's real modifiers Shift, Control, Mod1) and the key, or
 * -1 for a name outside the keymap. */
static int ParseKey(char* combo, uint32_t* modifiers) {
    *modifiers = 0;
    char* plus;
    while ((plus = strchr(combo, '+')) != NULL && plus[1] != 0) {
        *plus = 0;
        if (strcmp(combo, "shift") == 0)
            *modifiers |= 1;
        else if (strcmp(combo, "ctrl") == 0)
            *modifiers |= 4;
        else if (strcmp(combo, "alt") == 0)
            *modifiers |= 8;
        else
            return -1;
        combo = plus + 1;
    }
    return KeyOfName(combo);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: virtual_keyboard CHARACTERS\n");
        return 2;
    }
    for (const char* s = argv[1];;) {
        long c = NextCharacter(&s);
        if (c == 0) break;
        if (c < 0x20 || characterCount == MaxKeys - NamedCount) {
            fprintf(stderr, "virtual_keyboard: bad or too many characters\n");
            return 2;
        }
        if (KeyOfCharacter(c) < 0) characters[characterCount++] = (uint32_t)c;
    }
    struct Wanted wanted[] = {{&zwp_virtual_keyboard_manager_v1_interface, (void**)&manager},
                              {&wl_seat_interface, (void**)&seat}};
    display = ConnectAndBind("virtual_keyboard", wanted, 2);
    if (display == NULL) return 1;
    if (manager == NULL || seat == NULL) {
        fprintf(stderr, "virtual_keyboard: the compositor has no virtual-keyboard protocol\n");
        return 1;
    }
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);

    char* keymap = Keymap();
    int fd = memfd_create("hexlife-keymap", MFD_CLOEXEC);
    size_t size = keymap == NULL ? 0 : strlen(keymap) + 1;
    if (keymap == NULL || fd < 0 || write(fd, keymap, size) != (ssize_t)size) {
        fprintf(stderr, "virtual_keyboard: cannot make the keymap\n");
        return 1;
    }
    free(keymap);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    close(fd);
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "virtual_keyboard: the compositor refused the keymap\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    char line[4096];
    while (fgets(line, sizeof line, stdin) != NULL) {
        line[strcspn(line, "\n")] = 0;
        if (strncmp(line, "type ", 5) == 0) {
            const char* s = line + 5;
            for (long c; (c = NextCharacter(&s)) > 0;) {
                int key = KeyOfCharacter(c);
                if (key < 0) {
                    fprintf(stderr, "virtual_keyboard: U+%04lX is not in the keymap\n", c);
                    return 2;
                }
                Press(key, 0);
            }
        } else if (strncmp(line, "key ", 4) == 0) {
            uint32_t modifiers;
            int key = ParseKey(line + 4, &modifiers);
            if (key < 0) {
                fprintf(stderr, "virtual_keyboard: no key %s in the keymap\n", line + 4);
                return 2;
            }
            Press(key, modifiers);
        } else {
            fprintf(stderr, "virtual_keyboard: bad command: %s\n", line);
            return 2;
        }
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "virtual_keyboard: the compositor closed the connection\n");
            return 1;
        }
        printf("ok\n");
        fflush(stdout);
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
