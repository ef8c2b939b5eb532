"""The terminal around dornavik: raw mode put back, signals, code page 437."""
import os
import signal
import subprocess

from harness import BEL, DORNAVIK, PROMPT, Case, configbytes, main


class Terminal(Case):
    def shell(self, then):
        """dornavik started by a shell that runs `then` afterwards."""
        self.write("TEST.CNF", configbytes())
        env = {"TAVOCNF": "TEST.CNF"}
        return self.start(program="/bin/sh -c '%s; %s'" % (DORNAVIK, then), env=env,
                          config=False)

    def test_quit_puts_the_terminal_back(self):
        s = self.shell("stty -a")
        s.expect(PROMPT)
        s.send("qy")
        s.expect("Return to DOS (Y/N)? Y\by\n")
        status, rest = s.wait()
        self.assertEqual(status, 0)
        self.assertIn(b" icanon ", rest)
        self.assertIn(b" echo ", rest)
        self.assertNotIn(b"-icanon", rest)

    def test_sigterm_ends_the_run_and_puts_the_terminal_back(self):
        s = self.shell("echo status $?; stty -a")
        s.expect(PROMPT)
        self.send_signal(s, signal.SIGTERM)
        status, rest = s.wait()
        self.assertIn(b"the keyboard input has ended", rest)
        self.assertIn(b"status 1", rest)
        self.assertIn(b" icanon ", rest)

    def test_sigint_only_sets_the_break_flag(self):
        s = self.start()
        s.expect(PROMPT)
        self.send_signal(s, signal.SIGINT)
        s.send("x")
        s.expect("x\n\n" + PROMPT)
        self.quit(s)

    def test_typed_letters_beyond_ascii_are_code_page_437(self):
        s = self.start()
        s.expect(PROMPT)
        s.send("g")
        s.send("\xe9t\xe9\r")  # é is 82h in code page 437, shown again as é
        s.expect("Name of input file (default DORNAVIK.DIR): ")
        s.child.expect_exact("\x1b[K\xe9T\xe9\r\n".encode("utf-8"))
        s.child.expect_exact((BEL + "File \xe9T\xe9.DIR not found\r\n").encode("utf-8"))
        s.child.expect_exact(PROMPT.encode())
        self.quit(s)

    @staticmethod
    def send_signal(s, sig):
        # The program is the shell's child when a shell started it.
        pids = subprocess.run(["pgrep", "-P", str(s.child.pid)], capture_output=True,
                              text=True).stdout.split()
        os.kill(int(pids[0]) if pids else s.child.pid, sig)


if __name__ == "__main__":
    main()
