#!/usr/bin/env python3
"""The guide check on a small tree: which quotes count as the program's, and
which links, anchors and pictures it stops."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, 'scripts', 'check-guide.py')

RC = '''// "コメントの文字" is no text of the program
PALLOX_IDR_PMENU MENU
BEGIN
  POPUP "Tray"
  BEGIN
    MENUITEM "元のサイズに戻す", 1
  END
END
IDD_X DIALOGEX 0, 0, 10, 10
BEGIN
  LTEXT "チェック間隔（秒）", -1, 1, 1, 1, 1
  AUTOCHECKBOX "失敗した送信を再試行する", 2, 1, 1, 1, 1
END
'''

CPP = r'''// "注釈の文字" is only a comment
/* "囲みの注釈" too */
const char kMenu[] = "休日(&H)...";
const char kKeyed[] = "使い方(&H)\tF1";
const char kJoined[] = "はじめての起動ですね。\n"
                       "最初に初期設定をしてください。";
const char kCount[] = "送信失敗 %d 件";
const char kQuote = '"';
const char* kAfterChar = "文字の後";
'''

TEST_CPP = 'const char* kOnlyInTests = "試験だけの文字";\n'

NSI = '''; "セミコロンの注釈"
Section "デスクトップにショートカットを作成" SecDesktop
!define MUI_FINISHPAGE_RUN_TEXT "${PRODUCT} を起動する"
'''


def page(body):
    return ('<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>t</title>'
            '</head><body>\n%s\n</body></html>\n' % body)


GOOD = page('''<h1 id="top">使い方</h1>
<p>「休日」、「休日(&amp;H)...」、「元のサイズに戻す」、「使い方」。</p>
<p>「チェック間隔（秒）」と<b>「失敗した送信を<i>再試行する</i>」</b>。</p>
<p>「最初に初期設定をしてください。」、「はじめての起動ですね。 最初に初期設定をしてください。」</p>
<p>「送信失敗 3 件」、「文字の後」、「デスクトップにショートカットを作成」、「Zendrik を起動する」。</p>
<p>『ごみ箱』は Windows のもの。<a href="#top">上へ</a> <a href="https://example.com/x">外</a></p>
<img src="shot.png" alt="画面">''')


class CheckGuide(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='check-guide-')
        self.write('app/res/zendrik.rc', RC)
        self.write('app/ui/Texts.cpp', CPP)
        self.write('app/ui/tests/Texts_test.cpp', TEST_CPP)
        self.write('installer/zendrik.nsi', NSI)
        self.write('docs/manual/shot.png', 'png')

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, relative, text):
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)

    def run_check(self, guide):
        self.write('docs/manual/zendrik-manual.html', guide)
        result = subprocess.run([sys.executable, CHECK, '--root', self.root],
                                capture_output=True, text=True)
        return result.returncode, result.stderr

    def assert_stops(self, guide, *needles):
        code, errors = self.run_check(guide)
        self.assertEqual(code, 1, errors)
        for needle in needles:
            self.assertIn(needle, errors)

    def test_a_guide_true_to_the_program_passes(self):
        code, errors = self.run_check(GOOD)
        self.assertEqual(code, 0, errors)

    def test_a_text_the_program_does_not_have(self):
        self.assert_stops(GOOD.replace('「元のサイズに戻す」', '「元の大きさに戻す」'),
                          'line 3: 「元の大きさに戻す」')

    def test_texts_of_comments_and_tests_do_not_count(self):
        for quote in ('「コメントの文字」', '「注釈の文字」', '「囲みの注釈」', '「試験だけの文字」',
                      '「セミコロンの注釈」'):
            self.assert_stops(GOOD.replace('「文字の後」', quote), quote)

    def test_a_format_stands_for_text_not_for_nothing(self):
        self.assert_stops(GOOD.replace('「送信失敗 3 件」', '「送信失敗 件」'), '「送信失敗 件」')

    def test_only_an_accessor_in_parentheses_is_dropped(self):
        self.assert_stops(GOOD.replace('「休日(&amp;H)...」', '「休日(H)」'), '「休日(H)」')

    def test_a_shortcut_key_is_not_part_of_the_text(self):
        self.assert_stops(GOOD.replace('「使い方」', '「使い方 F1」'), '「使い方 F1」')

    def test_part_of_a_line_is_not_enough(self):
        self.assert_stops(GOOD.replace('「文字の後」', '「文字」'), '「文字」')

    def test_an_unbalanced_quote(self):
        self.assert_stops(GOOD.replace('「文字の後」', '「文字の後'), 'unbalanced 「')

    def test_a_missing_picture(self):
        self.assert_stops(GOOD.replace('shot.png', 'gone.png'), 'src="gone.png": no such file',
                          'shot.png is beside the guide but the guide never shows it')

    def test_a_picture_in_a_sub_folder(self):
        self.write('docs/manual/pictures/shot.png', 'png')
        self.assert_stops(GOOD.replace('src="shot.png"', 'src="pictures/shot.png"'),
                          'must name a file beside the guide')

    def test_an_anchor_without_its_id(self):
        self.assert_stops(GOOD.replace('href="#top"', 'href="#bottom"'),
                          'href="#bottom" names no id')

    def test_a_link_to_another_scheme(self):
        self.assert_stops(GOOD.replace('https://example.com/x', 'file:///C:/x.html'),
                          'neither an http(s) address nor a file')

    def test_the_guide_is_utf8(self):
        path = os.path.join(self.root, 'docs/manual/zendrik-manual.html')
        self.run_check(GOOD)
        with open(path, 'wb') as f:
            f.write(GOOD.replace('utf-8', 'shift_jis').encode('cp932'))
        result = subprocess.run([sys.executable, CHECK, '--root', self.root],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn('utf-8', result.stderr)


if __name__ == '__main__':
    unittest.main()
