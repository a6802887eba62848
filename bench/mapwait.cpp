// Starts a program and reports, as "<mapped ms> <painted ms> <complete ms> <kilobytes> <title>",
// the time from its start until its first top-level window is mapped on the X display, until the
// first drawing into that window arrives, and until the window shows its final picture; its peak
// resident memory; and the title of that window.
//
// The final picture: after every drawing the window's pixels are read back (GetImage), until no
// drawing has come for a while; the time reported is that of the first read that showed the last
// picture. A window that draws in several steps (text first, a picture later) is complete only
// after the last step, however early its first frame came.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Longer than any pause between the steps of drawing a window; the main menu has no timer. A
// program slowed down (under valgrind) needs longer: MAPWAIT_QUIET_MS.
int quietMilliseconds()
{
    const char *set = std::getenv("MAPWAIT_QUIET_MS");
    return set && std::atoi(set) > 0 ? std::atoi(set) : 400;
}
// A program that never stops drawing is cut off here, and its last picture counts.
constexpr int longestMilliseconds = 10000;

std::string titleOf(xcb_connection_t *connection, xcb_window_t window)
{
    const char name[] = "_NET_WM_NAME";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return {};
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string title;
    if (property)
        title.assign(static_cast<const char *>(xcb_get_property_value(property)),
                     size_t(xcb_get_property_value_length(property)));
    std::free(property);
    std::free(atom);
    return title;
}

// A digest of the window's pixels as they are now, or 0 when they cannot be read.
size_t pictureOf(xcb_connection_t *connection, xcb_window_t window, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const xcb_get_image_cookie_t cookie = xcb_get_image(connection,
                                                        XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                        window,
                                                        0,
                                                        0,
                                                        uint16_t(width),
                                                        uint16_t(height),
                                                        ~0u);
    xcb_get_image_reply_t *image = xcb_get_image_reply(connection, cookie, nullptr);
    if (!image)
        return 0;
    const size_t digest = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char *>(xcb_get_image_data(image)),
                         size_t(xcb_get_image_data_length(image))));
    std::free(image);
    return digest;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: mapwait PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "mapwait: cannot open the display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));

    // Drawing is watched on every top-level window from its creation, so none is missed.
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "mapwait: the display has no DAMAGE extension\n");
        return 2;
    }
    std::free(xcb_damage_query_version_reply(
        connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    const uint8_t damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;

    const int quiet = quietMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    double milliseconds = -1;
    double painted = -1;
    double complete = -1;
    double lastDrawn = -1;
    size_t picture = 0;
    xcb_window_t mapped = 0;
    int width = 0;
    int height = 0;
    bool drawn = false;
    pollfd wait = {xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        xcb_flush(connection);
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            // The drawings that arrived together are read back once, after the last of them.
            if (drawn) {
                drawn = false;
                const double grabbed = elapsed();
                const size_t now = pictureOf(connection, mapped, width, height);
                if (now != picture) {
                    picture = now;
                    complete = grabbed;
                }
                continue;
            }
            int timeout = 20000;
            if (painted >= 0) {
                timeout = int(lastDrawn + quiet - elapsed());
                if (timeout <= 0 || elapsed() > longestMilliseconds + quiet)
                    break;
            }
            if (poll(&wait, 1, timeout) < 0 || (painted < 0 && !(wait.revents & POLLIN)))
                break;
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (created->parent == root)
                xcb_damage_create(connection,
                                  xcb_generate_id(connection),
                                  created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto *configured = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (configured->window == mapped) {
                width = configured->width;
                height = configured->height;
            }
        } else if (type == XCB_MAP_NOTIFY && milliseconds < 0) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (map->event == root && !map->override_redirect) {
                mapped = map->window;
                milliseconds = elapsed();
                xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(
                    connection, xcb_get_geometry(connection, mapped), nullptr);
                if (geometry) {
                    width = geometry->width;
                    height = geometry->height;
                }
                std::free(geometry);
            }
        } else if (type == damageNotify && milliseconds >= 0) {
            const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            if (notify->drawable == mapped) {
                lastDrawn = elapsed();
                if (painted < 0)
                    painted = lastDrawn;
                // Emptied, so that the next drawing is reported again.
                xcb_damage_subtract(connection, notify->damage, XCB_NONE, XCB_NONE);
                drawn = true;
            }
        }
        std::free(event);
    }
    const std::string title = milliseconds < 0 ? std::string() : titleOf(connection, mapped);
    // Asked to end rather than killed, so that a profiler it runs under writes out its counts.
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage = {};
    pid_t ended = 0;
    for (int waited = 0; (ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && waited < 30000;
         waited += 10)
        usleep(10000);
    if (ended == 0) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    xcb_disconnect(connection);
    if (painted < 0 || complete < 0) {
        std::fprintf(stderr, "mapwait: %s mapped and painted no window\n", argv[1]);
        return 1;
    }
    std::printf(
        "%.1f %.1f %.1f %ld %s\n", milliseconds, painted, complete, usage.ru_maxrss, title.c_str());
    return 0;
}
