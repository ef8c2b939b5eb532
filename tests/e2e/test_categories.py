"""The E option: the predefined categories dialog, checked on the screen with pyte."""
from harness import BOLD, CLS, NORMAL, PROMPT, Case, configbytes, main

HIT = "\x1b[13;1HHit ALT+key to be changed, or any other to continue: "
DEFAULTS = {"B": "Business", "G": "Games", "U": "Utilities", "W": "Word Processing"}


def cell(k):
    """Row and column (0-based) of the text of letter index k."""
    return k % 9 + 2, k // 9 * 26 + 3


class Categories(Case):
    def open(self, s):
        s.send("e")
        s.expect(CLS + "Predefined categories (with Alt key):\n\n")
        s.expect(HIT)

    def text(self, s, letter):
        row, col = cell(ord(letter) - 65)
        return s.rows()[row][col:col + 22]

    def test_grid_of_the_defaults(self):
        s = self.start()
        s.expect(PROMPT)
        self.open(s)
        rows = s.rows()
        self.assertEqual(rows[0].rstrip(), "Predefined categories (with Alt key):")
        self.assertEqual(rows[1].strip(), "")
        for k in range(26):
            letter = chr(65 + k)
            row, col = cell(k)
            self.assertEqual(rows[row][col - 3:col], letter + ": ", letter)
            self.assertEqual(self.text(s, letter), DEFAULTS.get(letter, "").ljust(22), letter)
        self.assertTrue(s.screen.buffer[3][3].bold)  # B's text is bold
        self.assertFalse(s.screen.buffer[3][0].bold)  # its letter is not
        self.assertEqual(rows[10][52:].strip(), "")  # row 11 holds only I and R
        self.assertEqual(rows[11].strip(), "")
        self.assertEqual(rows[12].rstrip(), "Hit ALT+key to be changed, or any other to continue:")
        self.assertEqual((s.screen.cursor.y, s.screen.cursor.x), (12, 53))
        s.send("x")
        s.expect(PROMPT)
        self.quit(s)

    def test_change_redraws_the_cell_and_clears_the_prompt(self):
        s = self.start()
        s.expect(PROMPT)
        self.open(s)
        s.send("\x1bq")
        s.expect("\x1b[15;1HEnter string for Alt-Q: ")
        self.assertEqual(s.rows()[14].rstrip(), "Enter string for Alt-Q:")
        s.send("Quick Tools\r")
        s.expect("\x1b[10;30H" + BOLD + "Quick Tools           " + NORMAL + "\x1b[15;1H\x1b[K"
                 "\x1b[13;54H")
        self.assertEqual(self.text(s, "Q"), "Quick Tools".ljust(22))
        self.assertEqual(s.rows()[14].strip(), "")
        self.assertEqual((s.screen.cursor.y, s.screen.cursor.x), (12, 53))
        s.send("\x1bb")  # Enter alone empties B
        s.expect("Enter string for Alt-B: ")
        s.send("\r")
        s.expect("\x1b[13;54H")
        self.assertEqual(self.text(s, "B"), " " * 22)
        s.send("\x1bd")  # Alt+W at the prompt copies W's text into D
        s.expect("Enter string for Alt-D: ")
        s.send("\x1bw!\r")
        s.expect("\x1b[13;54H")
        self.assertEqual(self.text(s, "D"), "Word Processing!".ljust(22))
        s.send("\x1bz")
        s.expect("Enter string for Alt-Z: ")
        s.send("x" * 23 + "\r")  # the 23rd is refused with the bell
        s.expect("\x07")
        s.expect("\x1b[13;54H")
        self.assertEqual(self.text(s, "Z"), "x" * 22)
        s.send("\x1b[A")  # a cursor key ends the dialog
        s.expect(PROMPT)
        self.quit(s)

    def test_every_other_key_returns_to_the_menu(self):
        s = self.start()
        s.expect(PROMPT)
        for key in ("a", "1", "\r", "\x1bOP"):  # a letter, a digit, Enter, F1
            self.open(s)
            s.send(key)
            s.expect(PROMPT)
        self.assertNotIn(b"Enter string", s.seen)
        self.quit(s)

    def test_texts_from_the_file_are_shown_safely(self):
        cats = [""] * 26
        cats[0] = "A\x1b[2JZ"
        cats[25] = "Last one"
        s = self.start(config=configbytes(categories=cats))
        s.expect(PROMPT)
        self.open(s)
        self.assertEqual(self.text(s, "A"), "A.[2JZ".ljust(22))
        self.assertEqual(self.text(s, "Z"), "Last one".ljust(22))
        s.send("x")
        s.expect(PROMPT)
        self.quit(s)

    def test_changes_reach_the_file_only_when_saved(self):
        s = self.start()
        s.expect(PROMPT)
        self.open(s)
        s.send("\x1ba")
        s.expect("Enter string for Alt-A: ")
        s.send("Archives\r")
        s.expect("\x1b[13;54H")
        s.send("x")
        s.expect(PROMPT)
        self.assertEqual(self.read("TEST.CNF"), configbytes())
        s.send("o")
        s.expect("\nDo you want to make any changes or read in a configuration file? N\b")
        s.send("ny")
        s.expect("(default is TEST.CNF): ")
        s.send("\r")
        s.expect(PROMPT)
        self.quit(s)
        cats = [""] * 26
        for letter, text in dict(DEFAULTS, A="Archives").items():
            cats[ord(letter) - 65] = text
        self.assertEqual(self.read("TEST.CNF"), configbytes(categories=cats))


if __name__ == "__main__":
    main()
