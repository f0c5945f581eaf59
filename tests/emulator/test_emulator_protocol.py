#!/usr/bin/env python3
"""The emulator on its own, without the Debian tools: its command line and
configuration checks, its media storage, its backup content and its usbmuxd
conversation as libusbmuxd holds it (Listen, Attached/Detached, Connect,
pair records), against an emulator running in this process."""

import glob
import json
import os
import plistlib
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

EMULATOR_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "emulator")
EMULATOR = os.path.join(EMULATOR_DIR, "corvina_emulator.py")
sys.path.insert(0, EMULATOR_DIR)

from corvina_emulator import RunningEmulator  # noqa: E402
from corvina_emu import backupset  # noqa: E402
from corvina_emu.config import ConfigError, parse_devices  # noqa: E402
from corvina_emu.vfs import VirtualFileSystem  # noqa: E402

UDID_A = "1111111111111111111111111111111111111111"
UDID_B = "2222222222222222222222222222222222222222"


def device(udid, **settings):
    return dict(settings, udid=udid)


class Emulator:
    """The emulator's own parts running in this process, with a folder for
    its sockets; requests go through the control socket as from outside."""

    def __init__(self, devices, transport="tcp"):
        self.folder = tempfile.mkdtemp(prefix="corvina-emulator-")
        self.control_path = os.path.join(self.folder, "control.sock")
        listen = "127.0.0.1:0" if transport == "tcp" else "UNIX:" + os.path.join(self.folder, "usbmuxd")
        try:
            self.running = RunningEmulator(listen, parse_devices({"devices": devices}), self.control_path,
                                           lambda text: None, lambda: None)
        except BaseException:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise
        self.address = self.running.address

    def control(self, request):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
            sock.settimeout(10)
            sock.connect(self.control_path)
            sock.sendall(json.dumps(request).encode("utf-8") + b"\n")
            answer = json.loads(sock.makefile("rb").readline().decode("utf-8"))
        if not answer.get("ok"):
            raise RuntimeError("control request %r failed: %r" % (request, answer))
        return answer

    def status(self, udid):
        return self.control({"cmd": "status", "udid": udid})["device"]

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.running.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


class MuxClient:
    """Speaks usbmuxd's plist protocol like libusbmuxd does."""

    def __init__(self, address):
        host, _, port = address.rpartition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=10)
        self.tag = 0

    def request(self, message):
        self.tag += 1
        payload = plistlib.dumps(message)
        self.sock.sendall(struct.pack("<IIII", 16 + len(payload), 1, 8, self.tag) + payload)
        return self.tag

    def receive(self):
        header = self._exact(16)
        length, _version, kind, tag = struct.unpack("<IIII", header)
        if kind != 8:
            raise ConnectionError("not a plist message: %d" % kind)
        return tag, plistlib.loads(self._exact(length - 16))

    def _exact(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise ConnectionError("closed")
            data += chunk
        return data

    def close(self):
        self.sock.close()


class ConfigurationTest(unittest.TestCase):
    def test_defaults_and_derived_values(self):
        modern, old = parse_devices({"devices": [
            device(UDID_A, product_version="17.0"), device(UDID_B, product_version="6.1.3")]})
        self.assertFalse(modern.archive_supported, "iOS 7 and later cannot archive apps")
        self.assertTrue(old.archive_supported)
        self.assertEqual(modern.connection, "USB")
        self.assertTrue(modern.attached)
        self.assertIsNone(modern.failure)
        explicit = parse_devices({"devices": [device(UDID_A, product_version="6.0", archive_supported=False)]})
        self.assertFalse(explicit[0].archive_supported)

    def test_mistakes_are_refused(self):
        cases = [
            {"devices": [device(UDID_A, nmae="typo")]},
            {"devices": [device(UDID_A), device(UDID_A)]},
            {"devices": [device(UDID_A, connection="Bluetooth")]},
            {"devices": [device(UDID_A, fail={"kind": "explode"})]},
            {"devices": [device(UDID_A, fail={"kind": "refuse_service"})]},
            {"devices": [device(UDID_A, apps=[{"version": "1"}])]},
            {"devices": [{"name": "no udid"}]},
            {"devices": [device(UDID_A, attached="false")]},
            {"devices": [device(UDID_A, backup={"files": "many"})]},
            {"devices": [device(UDID_A, apps={"id": "x"})]},
            {"devices": 5},
        ]
        for raw in cases:
            with self.subTest(raw=raw), self.assertRaises(ConfigError):
                parse_devices(raw)

    def test_shipped_devices_load(self):
        for path in glob.glob(os.path.join(EMULATOR_DIR, "devices", "*.json")):
            with self.subTest(path=path), open(path, encoding="utf-8") as handle:
                self.assertTrue(parse_devices(json.load(handle)))

    def test_device_error_texts_follow_the_device(self):
        (config,) = parse_devices({"devices": [device(UDID_A, fail={"kind": "device_error", "code": 208})]})
        self.assertEqual(config.failure.description, "Device locked (MBErrorDomain/208)")
        (config,) = parse_devices({"devices": [device(UDID_A, fail={"kind": "device_error"})]})
        self.assertEqual(config.failure.code, 105)
        self.assertIn("(MBErrorDomain/105)", config.failure.description)


class MediaStorageTest(unittest.TestCase):
    def test_directories_files_and_removal(self):
        media = VirtualFileSystem(["Books"])
        self.assertTrue(media.make_dirs("/iTunesRestore"))
        self.assertTrue(media.make_dirs("iTunesRestore"), "an existing folder is no error (mkdir -p)")
        self.assertIsNone(media.open_file("Missing/file", create=True, truncate=True),
                          "a file needs its folder")
        media.write_file("/iTunesRestore/RestoreApplications.plist", b"abc")
        self.assertEqual(media.read("iTunesRestore//RestoreApplications.plist"), b"abc")
        self.assertFalse(media.make_dirs("iTunesRestore/RestoreApplications.plist/x"))
        self.assertEqual(media.remove("iTunesRestore"), "not_empty")
        self.assertEqual(media.remove("iTunesRestore", recursive=True), "ok")
        self.assertIsNone(media.stat("iTunesRestore/RestoreApplications.plist"))
        self.assertEqual(media.remove(""), "missing", "the root cannot be removed")
        self.assertEqual(media.list_dir("/"), ["Books"])


class BackupContentTest(unittest.TestCase):
    def test_manifest_lists_every_file_under_its_hash(self):
        files = backupset.sample_files(11, 100, "seed")
        self.assertEqual(len({item.file_id for item in files}), 11, "file names must not collide")
        for item in files:
            self.assertEqual(len(item.data), 100)
            self.assertTrue(item.path_in_set("U").startswith("U/%s/" % item.file_id[:2]))
        ids = backupset.file_ids_from_manifest_db(backupset.manifest_db(files))
        self.assertEqual(ids, sorted(item.file_id for item in files))
        self.assertEqual(backupset.file_ids_from_manifest_db(b"not a database"), [])
        state = plistlib.loads(backupset.status_plist("finished"))
        self.assertEqual(state["SnapshotState"], "finished")


class UsbmuxdConversationTest(unittest.TestCase):
    def test_listen_reports_plugging_in_order(self):
        with Emulator([device(UDID_A), device(UDID_B, attached=False, connection="Network")]) as emulator:
            client = MuxClient(emulator.address)
            try:
                tag = client.request({"MessageType": "Listen"})
                self.assertEqual(client.receive(), (tag, {"MessageType": "Result", "Number": 0}))
                _, attached = client.receive()
                self.assertEqual(attached["MessageType"], "Attached")
                self.assertEqual(attached["Properties"]["SerialNumber"], UDID_A)
                self.assertEqual(attached["Properties"]["ConnectionType"], "USB")
                first_id = attached["DeviceID"]

                emulator.control({"cmd": "attach", "udid": UDID_B})
                _, network = client.receive()
                self.assertEqual(network["Properties"]["ConnectionType"], "Network")
                self.assertEqual(len(network["Properties"]["NetworkAddress"]), 16)

                emulator.control({"cmd": "detach", "udid": UDID_A})
                self.assertEqual(client.receive()[1], {"MessageType": "Detached", "DeviceID": first_id})
                emulator.control({"cmd": "attach", "udid": UDID_A})
                _, again = client.receive()
                self.assertNotEqual(again["DeviceID"], first_id, "a replugged device gets a new DeviceID")
            finally:
                client.close()

    def test_connect_pair_record_and_refusals(self):
        with Emulator([device(UDID_A)]) as emulator:
            device_id = emulator.status(UDID_A)["device_id"]
            client = MuxClient(emulator.address)
            client.request({"MessageType": "ReadPairRecord", "PairRecordID": UDID_A})
            _, answer = client.receive()
            record = plistlib.loads(answer["PairRecordData"])
            self.assertIn("HostID", record)
            self.assertIsInstance(record["EscrowBag"], bytes)
            self.assertTrue(record["RootPrivateKey"].startswith(b"-----BEGIN RSA PRIVATE KEY-----"))
            client.request({"MessageType": "ReadPairRecord", "PairRecordID": UDID_B})
            self.assertNotEqual(client.receive()[1].get("Number", 0), 0, "no record for an unknown device")
            # Port 1234 was never started: refused (3); an unknown device: 2.
            client.request({"MessageType": "Connect", "DeviceID": device_id, "PortNumber": 0xD204})
            self.assertEqual(client.receive()[1]["Number"], 3)
            client.request({"MessageType": "Connect", "DeviceID": 999, "PortNumber": 0x7EF2})
            self.assertEqual(client.receive()[1]["Number"], 2)
            # lockdownd's port 62078 arrives byte-swapped as 32498.
            tag = client.request({"MessageType": "Connect", "DeviceID": device_id, "PortNumber": 32498})
            self.assertEqual(client.receive(), (tag, {"MessageType": "Result", "Number": 0}))
            query = plistlib.dumps({"Request": "QueryType"})
            client.sock.sendall(struct.pack(">I", len(query)) + query)
            length = struct.unpack(">I", client._exact(4))[0]
            self.assertEqual(plistlib.loads(client._exact(length))["Type"], "com.apple.mobile.lockdown")
            # Unplugging ends the tunnel.
            emulator.control({"cmd": "detach", "udid": UDID_A})
            self.assertEqual(client.sock.recv(1), b"")
            client.close()

    def test_control_adds_devices_and_reports_errors(self):
        with Emulator([]) as emulator:
            added = emulator.control({"cmd": "add", "device": device(UDID_A, name="Added")})
            self.assertTrue(added["device"]["attached"])
            for request in ({"cmd": "attach", "udid": "unknown"}, {"cmd": "status", "udid": "unknown"},
                            {"cmd": "add", "device": device(UDID_A)}, {"cmd": "explode"}):
                with self.subTest(request=request), self.assertRaises(RuntimeError):
                    emulator.control(request)


class CommandLineTest(unittest.TestCase):
    """A mistake ends in one line and a non-zero exit, never a traceback; a
    socket another emulator listens on is never taken from it."""

    def test_mistakes_get_one_line(self):
        with Emulator([device(UDID_A)], transport="unix") as first, socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen(1)
            bad_config = os.path.join(first.folder, "bad.json")
            with open(bad_config, "w", encoding="utf-8") as handle:
                json.dump({"devices": [device(UDID_B, attached="no")]}, handle)
            control = ["--control", first.control_path, "--send"]
            rows = [
                ("control socket in use", ["--control", first.control_path], "another process listens on"),
                ("usbmuxd socket in use", ["--listen", first.address], "another process listens on"),
                ("a file, not a socket", ["--listen", "UNIX:" + bad_config], "is not a socket"),
                ("port taken", ["--listen", "127.0.0.1:%d" % taken.getsockname()[1]], "the port is taken"),
                ("port too large", ["--listen", "127.0.0.1:70000"], "up to 65535"),
                ("folder missing", ["--control", "/nonexistent/control.sock"], "does not exist"),
                ("ready file unwritable", ["--ready-file", "/nonexistent/ready"], "cannot write the ready file"),
                ("wrong type", ["--config", bad_config], '"attached" must be true or false'),
                ("empty request", control + [""], "needs a JSON request"),
                ("nobody listens", ["--control", first.folder + "/none", "--send", "{}"], "no emulator listens"),
                ("not an object", control + ["[1]"], "a request is a JSON object"),
                ("detach without udid", control + ['{"cmd": "detach"}'], 'detach needs \\"udid\\"'),
                ("unknown udid", control + ['{"cmd": "attach", "udid": "x"}'], "no device with udid x"),
            ]
            for name, arguments, expected in rows:
                with self.subTest(name):
                    run = subprocess.run([sys.executable, "-B", EMULATOR] + arguments, capture_output=True,
                                         text=True, timeout=20)
                    self.assertNotEqual(run.returncode, 0, run)
                    self.assertIn(expected, run.stdout + run.stderr)
                    self.assertLessEqual(len((run.stdout + run.stderr).splitlines()), 1, run)
            self.assertEqual(first.status(UDID_A)["udid"], UDID_A, "the first emulator still answers")
            self.assertTrue(os.path.exists(first.address[5:]))

    def test_quiet_unless_verbose(self):
        for arguments, traced in (([], False), (["--verbose"], True)):
            with self.subTest(arguments=arguments), tempfile.TemporaryDirectory() as folder:
                control = os.path.join(folder, "control.sock")
                process = subprocess.Popen([sys.executable, "-B", EMULATOR, "--control", control] + arguments,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                address = process.stdout.readline().split()[-1]
                MuxClient(address).close()
                subprocess.run([sys.executable, "-B", EMULATOR, "--control", control, "--send", '{"cmd": "quit"}'],
                               capture_output=True, timeout=20)
                out, err = process.communicate(timeout=20)
                self.assertEqual((process.returncode, out), (0, ""))
                self.assertEqual(bool(err), traced, err)

    def test_ends_with_the_program_that_started_it(self):
        # A test program killed on a timeout must not leave its emulator behind.
        starter = subprocess.Popen(["sleep", "60"])
        emulator = subprocess.Popen([sys.executable, "-B", EMULATOR, "--exit-with", str(starter.pid)],
                                    stdout=subprocess.PIPE, text=True)
        try:
            emulator.stdout.readline()
            starter.kill()
            starter.wait()
            self.assertEqual(emulator.wait(timeout=20), 0)
        finally:
            emulator.kill()
            emulator.stdout.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
