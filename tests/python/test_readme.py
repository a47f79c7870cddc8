"""Runs the commands of the sections "From Python" and "A whole book" of
README.md and of the user guide's pages (docs/*.md) and compares what they print
with the text shown after them ("…" stands for any text). Each ```sh block runs
as one bash script in a scratch directory that holds the files its page's
sections show in ```csv blocks; a ```text block right after a ```sh block is its
expected output. build/ is this build, data/ the source tree's and
python3 (or /usr/bin/python3) the interpreter the package is built for; the system-wide install goes to
a scratch prefix instead, and the several machines of a cluster are processes on
the loopback address."""

import os
import re
import signal
import socket
import subprocess
import sys
import time
import unittest
from pathlib import Path

from support import BUILD, scratch

SOURCE = Path(os.environ.get("BRANTEL_SOURCE", Path(__file__).resolve().parents[2]))
SECTIONS = ("## From Python", "## A whole book")
ELLIPSIS = "…"


def pages():
    return [SOURCE / "README.md"] + sorted((SOURCE / "docs").glob("*.md"))


def section_blocks(page):
    """(kind, text, file name or None) of each fenced block of the page's sections, in order."""
    lines = page.read_text(encoding="utf-8").split("\n")
    blocks, inside, kind, body, prose = [], False, None, [], ""
    for line in lines:
        if line.startswith("## "):
            inside = line.strip() in SECTIONS
            continue
        if not inside:
            continue
        if kind is None and line.startswith("```"):
            kind, body = line[3:].strip(), []
        elif kind is not None and line.strip() == "```":
            names = re.findall(r"`([\w.-]+\.csv)`", prose)
            blocks.append((kind, "\n".join(body), names[-1] if names else None))
            kind, prose = None, ""
        elif kind is not None:
            body.append(line)
        else:
            prose += line + "\n"
    return blocks


def matches(expected, actual):
    strip = lambda text: [line.rstrip() for line in text.rstrip("\n").split("\n")]
    e, a = strip(expected), strip(actual)
    pattern = lambda line: ".*".join(re.escape(part) for part in line.split(ELLIPSIS))
    return len(e) == len(a) and all(re.fullmatch(pattern(x), y) for x, y in zip(e, a))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ReadmePythonSections(unittest.TestCase):
    def setUp(self):
        self.interpreter_dir = Path(sys.executable).parent
        self.environment = dict(os.environ, PATH="%s:%s" % (self.interpreter_dir, os.environ["PATH"]))
        self.environment.pop("PYTHONPATH", None)  # the commands set their own

    def script(self, text, where):
        text = re.sub(r"(?<![\w/])build/", str(BUILD) + "/", text)
        text = re.sub(r"(?<![\w/])data/", str(SOURCE / "data") + "/", text)
        text = re.sub(r"(?<![\w/])/usr/bin/python3 ", "python3 ", text)
        return text.replace("python3 ", "%s " % sys.executable)

    def run_block(self, text, where):
        if "dask-scheduler" in text:
            return self.run_cluster_block(text, where)
        if text.startswith("sudo cmake --install build --component python"):
            return self.run_install(where)
        done = subprocess.run(["bash", "-e", "-c", self.script(text, where)], cwd=where, env=self.environment,
                              capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, "%s\n%s" % (text, done.stderr))
        return done.stdout

    def run_install(self, where):
        prefix = where / "prefix"
        done = subprocess.run(["cmake", "--install", str(BUILD), "--component", "python", "--prefix", str(prefix)],
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        check = subprocess.run([sys.executable, "-c", "import brantel; print(brantel.__file__)"], cwd=where,
                               env=dict(self.environment, PYTHONPATH=str(prefix / "lib/python3/dist-packages")),
                               capture_output=True, text=True, timeout=300)
        self.assertEqual(check.returncode, 0, check.stderr)
        self.assertTrue(check.stdout.startswith(str(prefix)), check.stdout)
        return ""

    def run_cluster_block(self, text, where):
        """The scheduler and a worker as the README starts them, on a free loopback port."""
        port = free_port()
        lines = [self.script(line, where).replace("SCHEDULER:8786", "127.0.0.1:%d" % port)
                 .replace("/opt/brantel/build", str(BUILD)) for line in text.split("\n") if line.strip()]
        scheduler, worker, book = lines
        self.assertIn("dask-scheduler --port 8786", scheduler)
        scheduler = scheduler.replace("--port 8786", "--host 127.0.0.1 --port %d --no-dashboard" % port)
        worker += " --host 127.0.0.1 --no-dashboard --nthreads 2"
        services = []
        try:
            for line in (scheduler, worker):
                services.append(subprocess.Popen(["bash", "-c", line], cwd=where, env=self.environment,
                                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                                 start_new_session=True))
                time.sleep(0.5)
                self.assertIsNone(services[-1].poll(), "%s ended at once" % line)
            done = subprocess.run(["bash", "-e", "-c", book], cwd=where, env=self.environment, capture_output=True,
                                  text=True, timeout=300)
        finally:
            for service in reversed(services):
                os.killpg(service.pid, signal.SIGTERM)
                try:
                    service.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    os.killpg(service.pid, signal.SIGKILL)
                    service.wait()
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_the_sections_commands_print_what_they_show(self):
        for page in pages():
            blocks = section_blocks(page)
            if page.name == "README.md":
                self.assertTrue(any(kind == "sh" for kind, _, _ in blocks), "no commands in the README's sections")
            with self.subTest(page=page.name):
                self.run_page(blocks)
        self.assertTrue(any(kind == "sh" for page in pages() if page.name != "README.md"
                            for kind, _, _ in section_blocks(page)), "no commands in the user guide's sections")

    def run_page(self, blocks):
        with scratch() as where:
            output = None
            for kind, text, name in blocks:
                if kind == "csv":
                    self.assertIsNotNone(name, "a csv block without a file name before it")
                    (where / name).write_text(text + "\n")
                elif kind == "sh":
                    with self.subTest(commands=text[:80]):
                        output = self.run_block(text, where)
                elif kind == "text":
                    self.assertIsNotNone(output, "a text block without commands before it")
                    self.assertTrue(matches(text, output), "shown:\n%s\nprinted:\n%s" % (text, output))
                    output = None


if __name__ == "__main__":
    unittest.main()
