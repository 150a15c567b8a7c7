"""The real ZORBIT on a scratch desktop: window, frame, tray, menus,
autostart entry, single instance and About box."""

import os
import shutil
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import zorbit_desktop as zd  # noqa: E402

BUILD_DIR = os.environ.get("ZORBIT_BUILD_DIR", "")
SHOTS_DIR = os.environ.get("ZORBIT_GUI_SHOTS", "")
PORTAL_GREEN = "#12ab34"
CAPTION = 32 + 4  # the shipped skin's caption height and border
BUTTON = 48
PORTAL_URL = "http://127.0.0.1:%d/portal.html" % zd.PORTAL_PORT
UNREACHABLE_TITLE = "筑标讯 - 无法连接门户"


class WindowTest(unittest.TestCase):
    portal_page = zd.PORTAL_PAGE
    skin = None
    portal_up = True
    tray = True

    def setUp(self):
        self.desktop = zd.Desktop(BUILD_DIR, portal_page=self.portal_page, skin=self.skin, portal_up=self.portal_up,
                                  tray=self.tray)
        self.addCleanup(self.desktop.close)
        self.start_client()

    def start_client(self):
        self.started = time.monotonic()
        self.client = self.desktop.start_zorbit()
        self.window = zd.wait_until(self.desktop.main_window, 60)
        self.assertIsNotNone(self.window, "the main window never showed")
        # The browser gets its size one second after creation.
        time.sleep(1.5)

    def restart_client(self, fresh_profile):
        os.killpg(self.client.pid, signal.SIGKILL)
        self.client.wait()
        if fresh_profile:
            for name in ("XDG_DATA_HOME", "HOME"):
                for entry in os.listdir(self.desktop.env[name]):
                    path = os.path.join(self.desktop.env[name], entry)
                    if os.path.isdir(path) and entry in ("ZORBIT", ".cache", ".local"):
                        shutil.rmtree(path)
        if self.desktop.portal:
            self.desktop.portal.hits.clear()
        self.start_client()

    def titles(self):
        return [title for title, _ in self.desktop.documents()]

    def shot(self, name):
        if SHOTS_DIR:
            os.makedirs(SHOTS_DIR, exist_ok=True)
            self.desktop.screenshot(os.path.join(SHOTS_DIR, name + ".png"))

    def geometry(self):
        return self.desktop.absolute_geometry(self.window)

    def frame_button(self, index_from_right):
        x, y, w, _ = self.geometry()
        return x + w - 4 - BUTTON * index_from_right - BUTTON // 2, y + 4 + 16

    def tray_icon_centre(self):
        icons = zd.wait_until(self.desktop.tray_icons, 10)
        self.assertTrue(icons, "no tray icon")
        x, y, w, h = icons[0]
        return x + w // 2, y + h // 2

    def open_menu_at(self, x, y, button=1):
        before = set(self.desktop.popup_menus())
        self.desktop.click(x, y, button)
        menus = zd.wait_until(lambda: [m for m in self.desktop.popup_menus() if m not in before], 10)
        self.assertTrue(menus, "no menu opened")
        return menus[0]

    def choose_last_item(self):
        time.sleep(0.3)
        self.desktop.xdotool("key", "Up")
        time.sleep(0.2)
        self.desktop.xdotool("key", "Return")

    def assert_hidden(self):
        self.assertTrue(zd.wait_until(lambda: not self.desktop.main_window(), 10), "window still visible")

    def assert_shown(self):
        self.assertTrue(zd.wait_until(self.desktop.main_window, 10), "window not visible")

    def about_window(self):
        # Found by its size: the window manager names an untitled window
        # after the program.
        for window in self.desktop.xdotool("search", "--onlyvisible", "--pid", str(self.client.pid),
                                           check=False).split():
            geometry = self.desktop.absolute_geometry(window)
            if (geometry[2], geometry[3]) == (520, 250):
                return window
        return None


class ShowsPortal(WindowTest):
    def test_window_title_portal_and_tray_icon(self):
        self.assertEqual(self.desktop.xdotool("getwindowname", self.window).rstrip("\n"), zd.WINDOW_TITLE)
        # The class that the desktop entries name in StartupWMClass.
        self.assertEqual(self.desktop.wm_class(self.window), ("ZORBIT", "ZORBIT"))
        self.assertTrue(zd.wait_until(lambda: "/loaded?/portal.html" in self.desktop.portal.hits, 20))
        x, y, w, h = self.geometry()
        # The portal fills the client area under the caption bar.
        self.assertEqual(self.desktop.pixel(x + w // 2, y + h // 2), PORTAL_GREEN)
        self.assertEqual(self.desktop.pixel(x + 10, y + h - 10), PORTAL_GREEN)
        self.assertNotEqual(self.desktop.pixel(x + w // 2, y + 10), PORTAL_GREEN)
        self.assertTrue(self.desktop.tray_icons())
        self.shot("main-window")


class CloseHidesIntoTray(WindowTest):
    def test_close_button_hides_and_tray_click_restores(self):
        self.desktop.click(*self.frame_button(0))
        self.assert_hidden()
        time.sleep(0.5)
        self.assertIsNone(self.client.poll())
        self.assertTrue(self.desktop.tray_icons())
        self.desktop.click(*self.tray_icon_centre())
        self.assert_shown()

    def test_desktop_close_request_hides_too(self):
        self.desktop.xdotool("windowactivate", "--sync", self.window, check=False)
        self.desktop.xdotool("key", "--window", self.window, "alt+F4")
        self.assert_hidden()
        self.assertIsNone(self.client.poll())

    def test_enter_neither_closes_nor_hides(self):
        self.desktop.xdotool("windowactivate", "--sync", self.window, check=False)
        self.desktop.xdotool("key", "Return")
        time.sleep(1)
        self.assertIsNotNone(self.desktop.main_window())


class TrayMenu(WindowTest):
    def test_exit_ends_the_program_and_removes_the_icon(self):
        cx, cy = self.tray_icon_centre()
        menu = self.open_menu_at(cx, cy, button=3)
        self.shot("tray-menu")
        mx, my, mw, mh = menu
        # At the cursor: the menu touches the pointer (it may open upwards
        # or to the left at the screen's edge).
        self.assertTrue(mx - 2 <= cx <= mx + mw + 2 and my - 2 <= cy <= my + mh + 2, (menu, cx, cy))
        self.choose_last_item()
        self.assertEqual(self.client.wait(timeout=20), 0)
        self.assertFalse(zd.wait_until(lambda: not self.desktop.tray_icons(), 10) is False)
        self.assertEqual(self.desktop.tray_icons(), [])


class MainMenu(WindowTest):
    def menu_check_mark_pixels(self, menu):
        """Dark pixels in the check column of the menu's last item."""
        path = os.path.join(self.desktop.root, "menu.png")
        self.desktop.screenshot(path)
        x, y, w, h = menu
        out = self.desktop.x("/usr/bin/convert-im6.q16", path, "-crop", "24x22+%d+%d" % (x + 2, y + h - 26),
                             "-colorspace", "gray", "-threshold", "50%", "-format", "%[fx:mean]", "info:")
        return float(out)

    def test_menu_at_cursor_and_autostart_switch(self):
        entry = self.desktop.autostart_entry()
        bx, by = self.frame_button(3)
        menu = self.open_menu_at(bx, by)
        self.shot("main-menu")
        self.assertTrue(menu[0] - 2 <= bx <= menu[0] + menu[2] and menu[1] - 2 <= by <= menu[1] + menu[3])
        unchecked = self.menu_check_mark_pixels(menu)
        self.choose_last_item()
        self.assertTrue(zd.wait_until(lambda: os.path.exists(entry), 10), "entry not written")
        with open(entry, encoding="utf-8") as f:
            content = f.read()
        self.assertIn("Exec=%s\n" % os.path.join(self.desktop.program_dir, "ZORBIT"), content)
        self.assertIn("StartupWMClass=%s\n" % self.desktop.wm_class(self.window)[1], content)

        menu = self.open_menu_at(bx, by)
        checked = self.menu_check_mark_pixels(menu)
        self.shot("main-menu-checked")
        self.assertLess(checked, unchecked, "no check mark after writing the entry")
        self.choose_last_item()
        self.assertTrue(zd.wait_until(lambda: not os.path.exists(entry), 10), "entry not removed")

        menu = self.open_menu_at(bx, by)
        self.assertAlmostEqual(self.menu_check_mark_pixels(menu), unchecked, delta=0.02)
        self.desktop.xdotool("key", "Escape")


class SecondStart(WindowTest):
    def test_second_copy_raises_the_hidden_first(self):
        self.desktop.click(*self.frame_button(0))
        self.assert_hidden()
        second = self.desktop.start_zorbit()
        self.assertEqual(second.wait(timeout=30), 0)
        self.assert_shown()
        self.assertIsNone(self.client.poll())

    def test_second_copy_brings_the_about_box_to_front(self):
        self.open_menu_at(*self.frame_button(3))
        time.sleep(0.3)
        self.desktop.xdotool("key", "Down", "Down", "Return")
        about = zd.wait_until(self.about_window, 10)
        self.assertIsNotNone(about, "no About box")
        time.sleep(0.5)
        self.shot("about-box")
        self.desktop.xdotool("windowminimize", "--sync", self.window, check=False)
        self.desktop.xdotool("windowminimize", "--sync", about, check=False)
        self.assertTrue(zd.wait_until(lambda: not self.about_window(), 10))
        second = self.desktop.start_zorbit()
        self.assertEqual(second.wait(timeout=30), 0)
        self.assertTrue(zd.wait_until(self.about_window, 10), "About box not back")
        self.assertTrue(zd.wait_until(
            lambda: self.desktop.xdotool("getactivewindow", check=False).strip() == about, 10))
        self.assert_shown()

    def test_copy_under_another_name_runs_beside(self):
        other = self.desktop.start_zorbit("ZORBIT2")
        time.sleep(3)
        self.assertIsNone(other.poll())
        self.assertEqual(len(self.desktop.visible_windows("^%s$" % zd.WINDOW_TITLE)), 2)


class SecondStartDuringStartUp(unittest.TestCase):
    def test_second_copy_ends_silently_while_the_first_has_no_window(self):
        desktop = zd.Desktop(BUILD_DIR)
        self.addCleanup(desktop.close)
        manifest = "/zorbit/update.ini"
        # The first copy stays in its update check, before its window exists.
        desktop.update.held.add(manifest)
        first = desktop.start_zorbit()
        self.assertTrue(zd.wait_until(lambda: manifest in desktop.update.hits, 60), "no update check")
        second = desktop.start_zorbit()
        self.assertEqual(second.wait(timeout=30), 0)
        self.assertEqual(desktop.update.hits.count(manifest), 1, "the second copy checked for updates")
        self.assertFalse(desktop.main_window())
        self.assertIsNone(first.poll())
        desktop.update.release()
        self.assertTrue(zd.wait_until(desktop.main_window, 60), "the first copy did not carry on")


class Frame(WindowTest):
    def test_drag_moves_double_click_maximises_and_restores(self):
        x, y, w, h = self.geometry()
        grab = (x + 200, y + 15)
        self.desktop.xdotool("mousemove", "--sync", *map(str, grab))
        self.desktop.xdotool("mousedown", "1")
        for step in range(1, 6):
            self.desktop.xdotool("mousemove", "--sync", str(grab[0] - 10 * step), str(grab[1] + 10 * step))
            time.sleep(0.05)
        self.desktop.xdotool("mouseup", "1")
        moved = zd.wait_until(lambda: self.geometry()[:2] != (x, y) and self.geometry(), 10)
        self.assertTrue(moved)
        self.assertEqual(moved[2:], (w, h))
        # The first steps cross the drag distance before the move starts.
        self.assertTrue(-50 <= moved[0] - x <= -30 and 30 <= moved[1] - y <= 50, (moved, x, y))

        nx, ny = moved[0] + 200, moved[1] + 15
        self.desktop.xdotool("mousemove", "--sync", str(nx), str(ny))
        self.desktop.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        maximised = zd.wait_until(lambda: self.geometry()[2] > w and self.geometry(), 10)
        self.assertTrue(maximised)
        self.shot("maximised")
        x2, y2, w2, h2 = maximised
        self.assertEqual(self.desktop.pixel(x2 + w2 // 2, y2 + h2 // 2), PORTAL_GREEN)
        self.desktop.xdotool("mousemove", "--sync", str(x2 + 200), str(y2 + 15))
        self.desktop.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        self.assertTrue(zd.wait_until(lambda: self.geometry()[2:] == (w, h), 10))

    def test_bottom_right_edge_resizes(self):
        x, y, w, h = self.geometry()
        self.desktop.xdotool("mousemove", "--sync", str(x + w - 2), str(y + h - 2))
        self.desktop.xdotool("mousedown", "1")
        for step in range(1, 6):
            self.desktop.xdotool("mousemove", "--sync", str(x + w - 2 - 20 * step), str(y + h - 2 - 20 * step))
            time.sleep(0.05)
        self.desktop.xdotool("mouseup", "1")
        resized = zd.wait_until(lambda: self.geometry()[2:] != (w, h) and self.geometry(), 10)
        self.assertTrue(resized)
        self.assertEqual(resized[2:], (w - 100, h - 100))
        time.sleep(0.5)
        # The portal keeps filling the client area.
        rx, ry, rw, rh = resized
        self.assertEqual(self.desktop.pixel(rx + rw - 10, ry + rh - 10), PORTAL_GREEN)


class NoisyPortalAndGarbageSkin(WindowTest):
    portal_page = zd.NOISY_PAGE
    skin = b"\x00\xffnot a skin\n[[[\n"

    def test_stays_usable(self):
        self.assertTrue(zd.wait_until(lambda: "/loaded?noisy" in self.desktop.portal.hits, 20))
        time.sleep(1)
        self.shot("garbage-skin-noisy-page")
        # No dialog of the engine's own and no pop-up window.
        ours = [w for w in self.desktop.xdotool("search", "--onlyvisible", "--pid", str(self.client.pid),
                                                check=False).split()
                if self.desktop.absolute_geometry(w)[2] > 24]  # not the tray icon
        self.assertEqual(ours, [self.window])
        self.desktop.click(*self.frame_button(0))
        self.assert_hidden()
        self.assertIsNone(self.client.poll())


class PortalFailsToLoad(WindowTest):
    portal_page = None

    def setUp(self):
        super().setUp()

    def test_window_stays_usable(self):
        self.desktop.portal.routes.pop("/portal.html", None)
        self.assertIsNone(self.client.poll())
        menu = self.open_menu_at(*self.frame_button(3))
        self.assertTrue(menu)
        self.desktop.xdotool("key", "Escape")
        self.desktop.click(*self.frame_button(0))
        self.assert_hidden()


class NoScrollBars(WindowTest):
    portal_page = zd.LARGE_PAGE

    def off_portal_colours(self):
        """Colours other than the portal's along the right and bottom edges
        of the browser, where scroll bars would be."""
        path = os.path.join(self.desktop.root, "edges.png")
        self.desktop.screenshot(path)
        x, y, w, h = self.geometry()
        top, bottom, left, right = y + CAPTION, y + h - 4, x + 4, x + w - 4
        strips = ["20x%d+%d+%d" % (bottom - top - 40, right - 20, top + 20),
                  "%dx20+%d+%d" % (right - left - 40, left + 20, bottom - 20)]
        colours = set()
        for strip in strips:
            out = self.desktop.x("/usr/bin/convert-im6.q16", path, "-crop", strip, "+repage", "-depth", "8",
                                 "-unique-colors", "txt:-")
            colours |= {line.split("#")[1][:6].lower() for line in out.splitlines()[1:] if "#" in line}
        return colours - {PORTAL_GREEN[1:]}

    def test_first_paint_has_none_fresh_profile_or_not(self):
        # Four starts: three with a fresh profile, the last with the one the
        # start before it left.
        for start, fresh in enumerate((True, True, True, False)):
            with self.subTest(start=start, fresh_profile=fresh):
                if start:
                    self.restart_client(fresh)
                self.assertTrue(zd.wait_until(lambda: "/loaded?/portal.html" in self.desktop.portal.hits, 20))
                if start == 0:
                    self.shot("large-portal")
                self.assertEqual(self.off_portal_colours(), set())


class PortalUnreachable(WindowTest):
    portal_up = False
    portal_page = zd.PORTAL_PAGE

    def test_own_page_then_the_portal_once_the_server_starts(self):
        self.assertTrue(zd.wait_until(lambda: UNREACHABLE_TITLE in self.titles(), 20), self.desktop.documents())
        self.shot("portal-unreachable")
        self.assertEqual(self.desktop.xdotool("getwindowname", self.window).rstrip("\n"), zd.WINDOW_TITLE)
        # The own page is in the skin's caption colour.
        x, y, w, h = self.geometry()
        self.assertEqual(self.desktop.pixel(x + 20, y + h // 2), "#1f5fa8")
        time.sleep(max(0.0, self.started + 10 - time.monotonic()))
        self.desktop.start_portal()
        up = time.monotonic()
        self.assertTrue(zd.wait_until(lambda: "/loaded?/portal.html" in self.desktop.portal.hits, 30),
                        "portal not shown within 30 s of the server's start")
        self.assertLess(time.monotonic() - up, 30)
        self.assertEqual(self.desktop.documents(), [("portal", PORTAL_URL)])
        time.sleep(0.5)
        self.assertEqual(self.desktop.pixel(x + w // 2, y + h // 2), PORTAL_GREEN)


class ServerErrorPages(WindowTest):
    portal_page = None

    def test_a_page_the_server_sends_is_shown_as_sent(self):
        error_page = b"<html><head><title>server says %d</title></head><body>%d</body></html>"
        cases = [(404, error_page % (404, 404), "server says 404"),
                 (500, error_page % (500, 500), "server says 500"),
                 (404, b"", UNREACHABLE_TITLE),
                 (503, b"", UNREACHABLE_TITLE)]
        for status, body, title in cases:
            with self.subTest(status=status, body=body):
                self.desktop.portal.routes["/portal.html"] = (status, body)
                self.restart_client(fresh_profile=True)
                self.assertTrue(zd.wait_until(lambda: title in self.titles(), 20), self.desktop.documents())
                if title != UNREACHABLE_TITLE:
                    # And it stays: no retry replaces a page the server sent.
                    time.sleep(3)
                    self.assertEqual(self.titles(), [title])


class Keyboard(WindowTest):
    def focus_page(self):
        x, y, w, h = self.geometry()
        self.desktop.click(x + w // 2, y + h // 2)
        time.sleep(0.3)

    def keyboard_menu(self, key):
        before = set(self.desktop.popup_menus())
        self.desktop.xdotool("key", key)
        menus = zd.wait_until(lambda: [m for m in self.desktop.popup_menus() if m not in before], 10)
        self.assertTrue(menus, "%s opened no menu" % key)
        return menus[0]

    def test_f10_and_menu_key_open_the_main_menu(self):
        bx, by = self.frame_button(3)
        for key in ("F10", "Menu"):
            with self.subTest(key=key):
                self.focus_page()
                menu = self.keyboard_menu(key)
                # Dropped down from the menu button, not at the pointer.
                self.assertTrue(menu[0] - 2 <= bx - BUTTON // 2 <= menu[0] + 2 and by < menu[1] <= by + 30, menu)
                self.desktop.xdotool("key", "Escape")
                self.assertTrue(zd.wait_until(lambda: not [m for m in self.desktop.popup_menus() if m == menu], 10))
                time.sleep(0.3)
                # Escape closed the menu only.
                self.assertIsNotNone(self.desktop.main_window())

    def test_f10_down_enter_reaches_about(self):
        self.focus_page()
        self.keyboard_menu("F10")
        self.shot("keyboard-menu")
        self.desktop.xdotool("key", "Down")
        time.sleep(0.2)
        self.desktop.xdotool("key", "Return")
        self.assertTrue(zd.wait_until(lambda: self.about_window(), 10), "no About box")

    def test_escape_hides_into_the_tray(self):
        self.focus_page()
        self.desktop.xdotool("key", "Escape")
        self.assert_hidden()
        self.assertIsNone(self.client.poll())
        self.assertTrue(self.desktop.tray_icons())


class PageKeepsEscape(WindowTest):
    portal_page = zd.ESCAPE_PAGE

    def test_page_that_uses_escape_keeps_it(self):
        self.assertTrue(zd.wait_until(lambda: "/loaded?escape" in self.desktop.portal.hits, 20))
        x, y, w, h = self.geometry()
        self.desktop.click(x + w // 2, y + h // 2)
        time.sleep(0.3)
        self.desktop.xdotool("key", "Escape")
        self.assertTrue(zd.wait_until(lambda: "/escape" in self.desktop.portal.hits, 10), "the page got no Escape")
        time.sleep(1)
        self.assertIsNotNone(self.desktop.main_window())


class NoTray(WindowTest):
    tray = False

    def assert_minimised(self):
        self.assertTrue(zd.wait_until(lambda: self.desktop.wm_state(self.window) == "Iconic", 10),
                        self.desktop.wm_state(self.window))
        # Still in the task list, so it can be found again.
        self.assertIn(int(self.window), self.desktop.client_list())
        self.assertIsNone(self.client.poll())

    def bring_back_from_task_list(self):
        self.desktop.xdotool("windowactivate", self.window, check=False)
        self.assert_shown()
        self.assertEqual(self.desktop.wm_state(self.window), "Normal")

    def test_close_minimises_and_the_task_list_brings_it_back(self):
        self.assertFalse(self.desktop.tray_window())
        self.desktop.click(*self.frame_button(0))
        self.assert_minimised()
        self.shot("no-tray-minimised")
        self.bring_back_from_task_list()
        self.desktop.xdotool("windowactivate", "--sync", self.window, check=False)
        self.desktop.xdotool("key", "--window", self.window, "alt+F4")
        self.assert_minimised()
        self.bring_back_from_task_list()

    def test_a_tray_that_appears_later_takes_the_window(self):
        self.desktop.start_tray()
        self.assertTrue(zd.wait_until(self.desktop.tray_icons, 15), "no icon in the new tray")
        self.desktop.click(*self.frame_button(0))
        self.assert_hidden()
        self.assertEqual(self.desktop.wm_state(self.window), "Withdrawn")
        self.desktop.click(*self.tray_icon_centre())
        self.assert_shown()


if __name__ == "__main__":
    unittest.main()
