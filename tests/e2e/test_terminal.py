"""The terminal around dornavik: raw mode put back, signals, code page 437."""
import os
import signal
import subprocess
import time

import dbbytes as db
from harness import BEL, DORNAVIK, PROMPT, Case, Session, configbytes, main

STATS = "d\n\n%10d  files          (1000 max)\n%10d  subdirectories (200 max)\n" \
        "%10d  disks          (100 max)\n" % (5, 3, 2)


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
        self.assertIn(b"\r\ndornavik: SIGTERM has ended the run.\r\n", rest)
        self.assertNotIn(b"keyboard input", rest)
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

    def test_the_first_of_two_signals_is_the_one_named(self):
        s = self.shell("echo status $?")
        s.expect(PROMPT)
        # The second comes while the first is still ending the run.
        pids = subprocess.run(["pgrep", "-P", str(s.child.pid)], capture_output=True,
                              text=True).stdout.split()
        pid = int(pids[0]) if pids else s.child.pid
        os.kill(pid, signal.SIGTERM)
        os.kill(pid, signal.SIGHUP)
        status, rest = s.wait()
        self.assertIn(b"\r\ndornavik: SIGTERM has ended the run.\r\nstatus 1", rest)

    def test_every_signal_that_ends_the_run_writes_the_rescue_file(self):
        for sig in (signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
                    signal.SIGTERM):
            with self.subTest(sig=sig.name):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                self.write("DORNAVIK.DIR", db.sample())
                s = self.shell("echo status $?; stty -a")
                s.expect(PROMPT)
                s.send("g\r")
                s.expect("\n\nLoading...\n")
                s.send("nGAMES\rPLAY\r")
                s.expect("Name changed to PLAY        in database.\n")
                s.expect(PROMPT)
                self.send_signal(s, sig)
                status, rest = s.wait()
                self.assertIn(b"dornavik: %s has ended the run.\r\n"
                              b"dornavik: the unsaved catalogue was written to DORNAVIK.RES"
                              % sig.name.encode(), rest)
                self.assertIn(b"status 1", rest)
                self.assertIn(b" icanon ", rest)
                self.assertEqual(self.read("DORNAVIK.RES"),
                                 db.sample().replace(b"GAMES      ", b"PLAY       "))

    def test_a_signal_stops_a_long_listing_at_its_next_entry(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(sig=sig.name):
                self.write("DORNAVIK.DIR", db.many(2500))
                s = self.start(env={"TAVOCORE": "2000000"}, config=configbytes(maxfiles=3000))
                self.load(s)
                s.send("nBIG\rHUGE\r")
                s.expect("Name changed to HUGE        in database.\n")
                s.expect(PROMPT)
                s.send("P0\rs0\r")
                s.expect("F0000    DAT")
                # The terminal takes no more until read: the listing waits in a
                # write when the signal comes.
                time.sleep(0.5)
                os.kill(s.child.pid, sig)
                status, rest = s.wait()
                self.assertEqual(status, 1)
                self.assertFalse(b"F2499" in rest, "the whole listing was printed")
                self.assertIn(b"\r\ndornavik: %s has ended the run.\r\n"
                              b"dornavik: the unsaved catalogue was written to DORNAVIK.RES"
                              % sig.name.encode(), rest)
                os.remove(self.path("DORNAVIK.RES"))

    def jobshell(self):
        """An interactive bash with job control running dornavik in the foreground."""
        self.write("TEST.CNF", configbytes())
        self.write("DORNAVIK.DIR", db.sample())
        env = dict(self.env, TAVOCNF="TEST.CNF", PS1="$ ")
        s = Session("/bin/bash --norc --noprofile -i", self.dir, env)
        self.sessions.append(s)
        s.expect("$ ")
        s.send(DORNAVIK + "\r")
        s.expect(PROMPT)
        self.load(s)
        return s

    def resumes_raw(self, s):
        """After a stop: the shell had the terminal in its own mode; fg gives
        the program raw mode back, and the key it waited for is read at once."""
        s.expect("Stopped")
        s.expect("$ ")
        s.send("stty -a\r")
        s.expect(" icanon ")
        s.expect("$ ")
        s.send("fg\r")
        s.expect(DORNAVIK)
        s.send("d")  # no Enter: raw mode acts on the key at once
        s.expect(STATS)
        s.expect(PROMPT)

    def test_ctrl_z_suspends_and_fg_goes_on(self):
        s = self.jobshell()
        s.send("\x1a")
        self.resumes_raw(s)
        self.quit_job(s)

    def test_stop_from_outside_gives_raw_mode_back(self):
        for sig in (signal.SIGTSTP, signal.SIGSTOP):
            with self.subTest(sig=sig.name):
                s = self.jobshell()
                self.send_signal(s, sig)
                self.resumes_raw(s)
                self.quit_job(s)

    def test_a_suspended_run_killed_by_the_shell_ends_with_its_rescue_file(self):
        # kill %1 sends SIGTERM and then SIGCONT, in the background: the run
        # must end there, not stop again wanting the terminal.
        s = self.jobshell()
        s.send("nGAMES\rPLAY\r")
        s.expect("Name changed to PLAY        in database.\n")
        s.expect(PROMPT)
        s.send("\x1a")
        s.expect("Stopped")
        s.expect("$ ")
        s.send("kill %1\r")
        s.expect("the unsaved catalogue was written to DORNAVIK.RES")
        self.assertEqual(self.read("DORNAVIK.RES"),
                         db.sample().replace(b"GAMES      ", b"PLAY       "))
        s.send("exit\r")
        s.wait()

    def quit_job(self, s):
        s.send("qy")
        s.expect("Return to DOS (Y/N)? Y\by\n")
        s.expect("$ ")
        s.send("exit\r")
        s.wait()

    def test_utf8_is_taken_from_the_locale(self):
        for env, utf8 in (({"LANG": "", "LC_ALL": "C.utf8"}, True),
                          ({"LANG": "en_US.utf-8"}, True),  # installed or not
                          ({"LANG": "C"}, False),
                          ({"LANG": "C.UTF-8", "LC_ALL": "C"}, False)):
            with self.subTest(env=env):
                s = self.start(env=env)
                s.expect(PROMPT)
                s.send("g")
                s.send("\xe9t\xe9\r")
                s.expect("Name of input file (default DORNAVIK.DIR): ")
                shown = "\xe9T\xe9".encode("utf-8") if utf8 else b"\x82T\x82"
                s.child.expect_exact(b"\x1b[K" + shown + b"\r\n")
                s.child.expect_exact(PROMPT.encode())
                self.quit(s)

    def test_typed_names_reach_the_host_in_utf8(self):
        self.write("\xc9T\xc9.DIR", db.sample())  # ÉTÉ.DIR
        s = self.start()
        s.expect(PROMPT)
        s.send("g\xe9t\xe9\r")  # typed éTé: the same name in another case
        s.expect("\n\nLoading...\n")
        s.expect(PROMPT)
        s.send("w\xdcber\r")  # ÜBER
        s.expect("Written to disk\n")
        s.expect(PROMPT)
        self.quit(s)
        self.assertEqual(self.read("\xdcBER.DIR"), db.sample())
        self.assertIn("\xdcBER.DIR".encode("utf-8"), os.listdir(self.dir.encode()))

    @staticmethod
    def send_signal(s, sig):
        # The program is the shell's child when a shell started it.
        pids = subprocess.run(["pgrep", "-P", str(s.child.pid)], capture_output=True,
                              text=True).stdout.split()
        os.kill(int(pids[0]) if pids else s.child.pid, sig)


if __name__ == "__main__":
    main()
