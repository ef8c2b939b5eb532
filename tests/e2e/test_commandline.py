"""--help, --version and wrong arguments of both programs."""
import subprocess

from harness import CLS, DORNAVIK, DORNAVIK_MERGE, Case, main

PROGRAMS = ((DORNAVIK, "dornavik", "dornavik 3.0\n"),
            (DORNAVIK_MERGE, "dornavik-merge", "dornavik-merge (dornavik) 3.0\n"))


class CommandLine(Case):
    def run_(self, program, *args):
        return subprocess.run([program, *args], cwd=self.dir, env=self.env, input=b"",
                              capture_output=True, timeout=10)

    def test_help_and_version(self):
        for program, name, version in PROGRAMS:
            with self.subTest(program=name):
                r = self.run_(program, "--help")
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                text = r.stdout.decode()
                self.assertTrue(text.startswith("Usage: %s [--help | --version]\n" % name))
                for word in ("TAVO_A", "TAVO_Z", "TAVOCNF", "TAVODIR", "TAVOCORE", "TAVOPRN",
                             "TAVO_A='/floppies/*.img' dornavik"):
                    self.assertIn(word, text)
                self.assertNotIn("\x1b", text)
                r = self.run_(program, "--version")
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, version.encode(), b""))

    def test_other_arguments_are_refused(self):
        for program, name, _ in PROGRAMS:
            for args in (("-x",), ("file.dir",), ("--help", "--version"), ("--HELP",), ("",)):
                with self.subTest(program=name, args=args):
                    r = self.run_(program, *args)
                    self.assertEqual((r.returncode, r.stdout), (2, b""))
                    self.assertTrue(r.stderr.startswith(b"Usage: " + name.encode() + b" "))

    def test_an_answer_that_cannot_be_written_fails(self):
        for program, name, _ in PROGRAMS:
            for arg in ("--help", "--version"):
                with self.subTest(program=name, arg=arg), open("/dev/full", "wb") as full:
                    r = subprocess.run([program, arg], stdout=full, stderr=subprocess.DEVNULL,
                                       stdin=subprocess.DEVNULL, timeout=10)
                    self.assertEqual(r.returncode, 1)

    def test_help_leaves_the_terminal_as_it_was(self):
        for program, name, _ in PROGRAMS:
            with self.subTest(program=name):
                s = self.start(program="/bin/sh -c 'stty -g; %s --help >/dev/null; "
                               "%s --version; stty -g'" % (program, program), config=False)
                status, out = s.wait()
                self.assertEqual(status, 0)
                lines = out.split(b"\r\n")
                self.assertEqual(lines[0], lines[2])  # the same settings before and after
                self.assertNotIn(CLS.encode(), out)


if __name__ == "__main__":
    main()
