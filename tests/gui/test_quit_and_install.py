"""Installers and the updater ask a running client to quit through its
instance channel: the real ZORBIT on a scratch desktop ends by itself, tray
icon gone, before install.sh or uninstall.sh touches its files."""

import os
import socket
import subprocess
import sys
import tarfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import zorbit_desktop as zd  # noqa: E402

BUILD_DIR = os.environ.get("ZORBIT_BUILD_DIR", "")
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class QuitRequest(unittest.TestCase):
    def setUp(self):
        self.desktop = zd.Desktop(BUILD_DIR)
        self.addCleanup(self.desktop.close)

    def test_client_answers_then_ends_cleanly_with_its_icon_gone(self):
        client = self.desktop.start_zorbit()
        self.assertTrue(zd.wait_until(self.desktop.main_window, 60), "the main window never showed")
        self.assertTrue(zd.wait_until(self.desktop.tray_icons, 10), "no tray icon")

        # The socket Qt's local server listens on: the instance name and the
        # user id, in the client's temp folder.
        path = os.path.join(self.desktop.env["TMPDIR"], "ZORBIT-%d" % os.getuid())
        with socket.socket(socket.AF_UNIX) as channel:
            channel.settimeout(5)
            channel.connect(path)
            channel.sendall(b"quit\n")
            self.assertEqual(channel.recv(16), b"ok\n")

        self.assertEqual(client.wait(timeout=20), 0)
        self.assertTrue(zd.wait_until(lambda: not self.desktop.tray_icons(), 10), "tray icon left behind")
        self.assertFalse(os.path.exists(path), "the channel's socket was left behind")
        log = open(os.path.join(self.desktop.env["XDG_STATE_HOME"], "zorbit", "ZORBIT.log")).read()
        self.assertIn("INFO [instance] asked to quit through the instance channel", log)
        self.assertIn("INFO [client] ending", log)


class InstallOverRunningClient(unittest.TestCase):
    def setUp(self):
        self.desktop = zd.Desktop(BUILD_DIR)
        self.addCleanup(self.desktop.close)
        dist = os.path.join(self.desktop.root, "dist")
        archive = subprocess.run(["bash", os.path.join(ROOT, "scripts", "package.sh"), BUILD_DIR, dist],
                                 check=True, capture_output=True, text=True).stdout.strip()
        with tarfile.open(archive) as tar:
            tar.extractall(dist)
        self.unpacked = archive[: -len(".tar.gz")]
        self.program = os.path.join(self.desktop.env["HOME"], "my apps", "zorbit")

    def script(self, *argv):
        return subprocess.run(["bash", *argv], env=self.desktop.env, capture_output=True, text=True, timeout=60)

    def start_installed_client(self):
        client = self.desktop._spawn([os.path.join(self.program, "ZORBIT")], cwd=self.desktop.root)
        self.assertTrue(zd.wait_until(self.desktop.main_window, 60), "the main window never showed")
        self.assertTrue(zd.wait_until(self.desktop.tray_icons, 10), "no tray icon")
        return client

    def assert_quit_by_itself(self, client, result):
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("asking the running client (pid %d) to quit" % client.pid, result.stdout)
        self.assertNotIn("killing", result.stderr)
        # Ended by itself (exit 0), not killed (-9), before the script ended.
        self.assertEqual(client.poll(), 0)
        self.assertTrue(zd.wait_until(lambda: not self.desktop.tray_icons(), 10), "tray icon left behind")

    def test_install_and_uninstall_ask_the_running_client_to_quit_first(self):
        result = self.script(os.path.join(self.unpacked, "install.sh"), self.program)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("asking", result.stdout)  # nothing ran yet

        client = self.start_installed_client()
        self.assert_quit_by_itself(client, self.script(os.path.join(self.unpacked, "install.sh"), self.program))
        self.assertTrue(os.access(os.path.join(self.program, "ZORBIT"), os.X_OK))

        client = self.start_installed_client()
        self.assert_quit_by_itself(client, self.script(os.path.join(self.program, "uninstall.sh")))
        self.assertFalse(os.path.exists(self.program))

    def test_a_client_of_another_installation_is_left_running(self):
        other = self.desktop.start_zorbit()  # runs from the desktop's own folder
        self.assertTrue(zd.wait_until(self.desktop.main_window, 60), "the main window never showed")
        result = self.script(os.path.join(self.unpacked, "install.sh"), self.program)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("asking", result.stdout)
        time.sleep(1)
        self.assertIsNone(other.poll())


if __name__ == "__main__":
    unittest.main()
