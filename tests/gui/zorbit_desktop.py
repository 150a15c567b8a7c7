"""A scratch desktop for the client: Xvfb, openbox, a tray, loopback
update and portal servers, and an installed copy of ZORBIT in a scratch
program directory with its own home, config and runtime folders."""

import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

UPDATE_PORT = 18480
PORTAL_PORT = 18481
VERSION = "1.2"
WINDOW_TITLE = "筑标讯 "

PORTAL_PAGE = b"""<!doctype html><html><head><meta charset="utf-8"><title>portal</title>
<style>html,body{margin:0;height:100%;background:#12ab34}</style></head>
<body><div style="height:3000px;font:24px sans-serif;color:#fff;padding:20px">ZORBIT portal</div>
<script>fetch('/loaded?' + location.pathname);</script></body></html>"""

# Taller and wider than the window: the document would scroll both ways.
LARGE_PAGE = b"""<!doctype html><html><head><meta charset="utf-8"><title>portal</title>
<style>html,body{margin:0;background:#12ab34}</style></head>
<body><div style="width:4000px;height:4000px;font:24px sans-serif;color:#fff">ZORBIT portal</div>
<script>fetch('/loaded?' + location.pathname);</script></body></html>"""

# Uses Escape itself: the window must leave it to the page.
ESCAPE_PAGE = b"""<!doctype html><html><head><meta charset="utf-8"><title>portal</title></head>
<body style="margin:0;height:100vh;background:#12ab34">
<script>document.addEventListener('keydown', function (e) {
  if (e.key === 'Escape') { e.preventDefault(); fetch('/escape'); }
});
fetch('/loaded?escape');</script></body></html>"""

NOISY_PAGE = b"""<!doctype html><html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#12ab34">
<script>alert('a'); confirm('b'); prompt('c'); window.open('/portal.html');
fetch('/loaded?noisy');</script></body></html>"""


def wait_until(predicate, timeout=30.0, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class _Server:
    """A loopback HTTP server answering from a dict of path -> (status, body)."""

    def __init__(self, port):
        self.routes = {}
        self.hits = []
        self.held = set()  # paths answered only once release() is called
        self.released = threading.Event()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.hits.append(self.path)
                path = self.path.split("?")[0]
                if path in outer.held:
                    outer.released.wait(120)
                status, body = outer.routes.get(path, (404, b"not found"))
                self.send_response(status)
                self.send_header("Content-Type", "text/html; charset=utf-8" if path.endswith(".html") else "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        # The port is fixed by the build's settings; another test run on this
        # machine may hold it for a while.
        deadline = time.monotonic() + 300
        while True:
            try:
                self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.5)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def release(self):
        self.released.set()

    def close(self):
        self.released.set()
        self.httpd.shutdown()
        self.httpd.server_close()


class Desktop:
    def __init__(self, build_dir, portal_page=PORTAL_PAGE, skin=None, width=1280, height=1024, portal_up=True,
                 tray=True):
        self.build_dir = build_dir
        self.root = tempfile.mkdtemp(prefix="zorbit-gui-")
        self.processes = []
        self.trayer = None
        self.update = _Server(UPDATE_PORT)
        self.update.routes["/zorbit/update.ini"] = (200, ("[zorbit]\r\nVERSION=%s\r\n" % VERSION).encode())
        self.portal_page = portal_page
        self.portal = self.start_portal() if portal_up else None
        self.program_dir = self._install(skin)
        self.env = self._environment()
        self._start_display(width, height, tray)

    def start_portal(self):
        """The portal server on its port, answering the portal page."""
        self.portal = _Server(PORTAL_PORT)
        if self.portal_page is not None:
            self.portal.routes["/portal.html"] = (200, self.portal_page)
        self.portal.routes["/company.html"] = (200, b"company")
        return self.portal

    # -- set-up --------------------------------------------------------------
    def _install(self, skin):
        program_dir = os.path.join(self.root, "opt")
        os.makedirs(os.path.join(program_dir, "Skin"))
        shutil.copy2(os.path.join(self.build_dir, "client", "ZORBIT"), program_dir)
        if skin is None:
            shutil.copy2(os.path.join(self.build_dir, "client", "Skin", "kvrWin.smf"),
                         os.path.join(program_dir, "Skin"))
        elif skin is not False:
            with open(os.path.join(program_dir, "Skin", "kvrWin.smf"), "wb") as f:
                f.write(skin)
        with open(os.path.join(program_dir, "updatecfg.ini"), "w") as f:
            f.write("[zorbit]\nVERSION=%s\n" % VERSION)
        return program_dir

    def _environment(self):
        env = dict(os.environ)
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "TMPDIR"):
            path = os.path.join(self.root, name.lower())
            os.makedirs(path, mode=0o700)
            env[name] = path
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu"
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env["LC_ALL"] = "C.UTF-8"
        # The engine's own debugging service: the tests read which document
        # the window shows (its title and address) from its page list.
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.devtools_port = probe.getsockname()[1]
        probe.close()
        env["QTWEBENGINE_REMOTE_DEBUGGING"] = "127.0.0.1:%d" % self.devtools_port
        return env

    def _spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def _start_display(self, width, height, tray):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self._spawn(["openbox"])
        wait_until(lambda: "openbox" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
                   or self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).count("window id"), 10)
        if tray:
            self.start_tray()

    def start_tray(self):
        self.trayer = self._spawn(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                                   "--height", "24", "--SetDockType", "true", "--transparent", "false"])
        wait_until(lambda: self.tray_window(), 10)

    # -- X helpers -------------------------------------------------------------
    def x(self, *argv, check=True):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (argv, result.stderr))
        return result.stdout

    def xdotool(self, *args, check=True):
        return self.x("xdotool", *args, check=check)

    def tray_window(self):
        out = self.xdotool("search", "--classname", "panel", check=False).split()
        return out[0] if out else None

    def tray_icons(self):
        """Geometry (x, y, w, h) of every icon embedded in the tray."""
        tray = self.tray_window()
        if not tray:
            return []
        tree = self.x("xwininfo", "-id", tray, "-tree", check=False)
        icons = []
        for line in tree.splitlines():
            line = line.strip()
            if line.startswith("0x") and "+" in line:
                geometry = line.split()[-2]
                size, _, rest = geometry.partition("+")
                w, h = (int(v) for v in size.split("x"))
                if w >= 8 and h >= 8:
                    geometry = self.absolute_geometry(line.split()[0])
                    if geometry not in icons:
                        icons.append(geometry)
        return icons

    def absolute_geometry(self, window):
        info = self.x("xwininfo", "-id", window, check=False)
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def documents(self):
        """(title, address) of each document the client's browser shows."""
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/json" % self.devtools_port, timeout=5) as reply:
                pages = json.load(reply)
        except (OSError, ValueError):
            return []
        return [(page.get("title", ""), page.get("url", "")) for page in pages if page.get("type") == "page"]

    def wm_state(self, window):
        """The ICCCM state the window manager gives the window: Normal, Iconic or Withdrawn."""
        out = self.x("xprop", "-id", window, "WM_STATE", check=False)
        for line in out.splitlines():
            if "window state:" in line:
                return line.split(":", 1)[1].strip()
        return "Withdrawn"

    def wm_class(self, window):
        """(instance, class) of WM_CLASS."""
        out = self.x("xprop", "-id", window, "WM_CLASS", check=False)
        values = [v.strip().strip('"') for v in out.partition("=")[2].split(",")]
        return tuple(values) if len(values) == 2 else None

    def client_list(self):
        """The windows a task list shows (_NET_CLIENT_LIST)."""
        out = self.x("xprop", "-root", "_NET_CLIENT_LIST", check=False)
        return [int(w, 16) for w in out.partition("#")[2].replace(",", " ").split()]

    def visible_windows(self, name):
        return self.xdotool("search", "--onlyvisible", "--name", name, check=False).split()

    def main_window(self):
        windows = self.visible_windows("^%s$" % WINDOW_TITLE)
        return windows[0] if windows else None

    def click(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.2)
        self.xdotool("click", str(button))

    def screenshot(self, path):
        self.x("import", "-window", "root", path)
        return path

    def pixel(self, x, y):
        """The screen's colour at x, y as '#rrggbb'."""
        path = os.path.join(self.root, "pixel.png")
        self.screenshot(path)
        out = self.x("/usr/bin/convert-im6.q16", path, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-")
        return "#" + out.strip().splitlines()[-1].split("#")[1][:6].lower()

    def popup_menus(self):
        """Override-redirect windows that are mapped: the open pop-up menus."""
        tree = self.x("xwininfo", "-root", "-children", check=False)
        menus = []
        for line in tree.splitlines():
            line = line.strip()
            if not line.startswith("0x"):
                continue
            window = line.split()[0]
            attributes = self.x("xwininfo", "-id", window, "-stats", check=False)
            if "Override Redirect State: yes" in attributes and "Map State: IsViewable" in attributes:
                geometry = self.absolute_geometry(window)
                if geometry[2] > 20 and geometry[3] > 20:
                    menus.append(geometry)
        return menus

    # -- the client --------------------------------------------------------------
    def start_zorbit(self, name="ZORBIT"):
        binary = os.path.join(self.program_dir, name)
        if not os.path.exists(binary):
            shutil.copy2(os.path.join(self.program_dir, "ZORBIT"), binary)
        return self._spawn([binary], cwd=self.root)

    def autostart_entry(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "autostart", "筑标讯.desktop")

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
        self.xvfb.terminate()
        self.xvfb.wait()
        self.update.close()
        if self.portal:
            self.portal.close()
        shutil.rmtree(self.root, ignore_errors=True)
