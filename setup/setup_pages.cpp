// The wizard's page table and the pages of the install's first half and
// its end: the opening banner, the welcome and page-list texts, the
// edition, the video driver and mode, the connection type, the DOS font
// check and the copying page. Each page is a modal dialog of the setup's
// module; moving on closes it and posts the next page to the main window.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ctl.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"
#include "pc/pc.h"
#include "setup.h"
#include "vu.h"
#include "vu_paint.h"
#include "vu_pos.h"

namespace {

// "これから、Nimbro のインストールを開始します。"
const char kWelcome[] =
    "\x82\xB1\x82\xEA\x82\xA9\x82\xE7\x81"
    "ANimbro \x82\xCC\x83"
    "C\x83\x93\x83X\x83g"
    "\x81[\x83\x8B\x82\xF0\x8AJ\x8En\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\n\x8A"
    "e\x89\xE6"
    "\x96\xCA\x82\xCC\x8Ew\x8E\xA6\x82\xC9\x82\xB5\x82\xBD\x82\xAA\x82\xC1\x82\xC4\x90"
    "i\x82\xF1\x82\xC5\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\n\n\n\x83L\x81[\x83{\x81"
    "[\x83h\x82\xDC\x82\xBD\x82\xCD\x83}\x83"
    "E\x83X\x82\xF0\x8Eg\x97p\x82\xB5\x82\xC4"
    "\x89\xE6\x96\xCA\x8F\xE3\x82\xCC\x83\x8A\x83X\x83g\x8D\x80\x96\xDA\x82\xE2\x83{\x83"
    "^\x83\x93\x82\xF0\x91I\x91\xF0\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xAA\x82\xC5\x82"
    "\xAB\x82\xDC\x82\xB7\x81"
    "B\x83}\x83"
    "E\x83X\x82\xF0\x8Eg\x97p\x82\xB7\x82\xE9\x82"
    "\xC9\x82\xCD\x81"
    "A\x82\xA0\x82\xE7\x82\xA9\x82\xB6\x82\xDF\x83}\x83"
    "E\x83X\x81"
    "E\x83h\x83\x89\x83"
    "C\x83o\x81[\x82\xF0\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82"
    "\xB5\x82\xC4\x82\xA8\x82\xAD\x95K\x97v\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81"
    "B\n\n\n\x8A"
    "e\x89\xE6\x96\xCA\x82\xC9\x8A\xD6\x82\xB7\x82\xE9\x8F\xEE\x95\xF1\x82"
    "\xAA\x95K\x97v\x82\xC8\x8F\xEA\x8D\x87\x82\xCD\x81"
    "AF1\x83L\x81[\x82\xF0\x89\x9F"
    "\x82\xB7\x82\xA9\x83w\x83\x8B\x83v\x83{\x83^\x83\x93\x82\xF0\x83N\x83\x8A\x83"
    "b"
    "\x83N\x82\xB7\x82\xE9\x82\xC6\x83w\x83\x8B\x83v\x82\xAA\x95\\\x8E\xA6\x82\xB3\x82"
    "\xEA\x82\xDC\x82\xB7\x81"
    "B";
// "Nimbro のインストールでは、以下の画面が表示され、必要な設定を行います。"
const char kPageList[] =
    "Nimbro \x82\xCC\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xC5\x82\xCD\x81"
    "A\x88"
    "\xC8\x89\xBA\x82\xCC\x89\xE6\x96\xCA\x82\xAA\x95\\\x8E\xA6\x82\xB3\x82\xEA\x81"
    "A"
    "\x95K\x97v\x82\xC8\x90\xDD\x92\xE8\x82\xF0\x8Ds\x82\xA2\x82\xDC\x82\xB7\x81"
    "B\n"
    "  \n\x81@* \x8B@\x94\\\x82\xCC\x91I\x91\xF0\x89\xE6\x96\xCA\n\x81@* \x83r\x83"
    "f"
    "\x83I\x82\xCC\x90\xDD\x92\xE8\x89\xE6\x96\xCA\n\x81@* \x90\xDA\x91\xB1\x82\xCC\x90"
    "\xDD\x92\xE8\x89\xE6\x96\xCA\n\x81@* LAN\x90\xDA\x91\xB1\x82\xCC\x90\xDD\x92\xE8\x89"
    "\xE6\x96\xCA(LAN\x90\xDA\x91\xB1\x82\xCC\x8F\xEA\x8D\x87)\n\x81@* \x83_\x83"
    "C\x83"
    "A\x83\x8B\x83"
    "A\x83"
    "b\x83v\x90\xDA\x91\xB1\x82\xCC\x90\xDD\x92\xE8\x89\xE6\x96"
    "\xCA(\x83_\x83"
    "C\x83"
    "A\x83\x8B\x83"
    "A\x83"
    "b\x83v\x90\xDA\x91\xB1\x82\xCC\x8F"
    "\xEA\x8D\x87)\n\x81@* \x83\x82\x83"
    "f\x83\x80\x82\xCC\x90\xDD\x92\xE8\x89\xE6\x96"
    "\xCA(\x83_\x83"
    "C\x83"
    "A\x83\x8B\x83"
    "A\x83"
    "b\x83v\x90\xDA\x91\xB1\x82\xCC\x8F"
    "\xEA\x8D\x87)\n\x81@* \x8E\xAB\x8F\x91\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x82\xCC\x90\xDD\x92\xE8\x89\xE6\x96\xCA(\x95K\x97"
    "v\x82\xC8\x8F\xEA\x8D\x87)\n  \nNimbro for DOS \x83"
    "C\x83\x93\x83X\x83g\x81[\x83"
    "\x8B\x81"
    "E\x83K\x83"
    "C\x83h\x91\xE6"
    "1\x8F\xCD\"\x83"
    "C\x83\x93\x83X\x83g\x81"
    "[\x83\x8B\x82\xF0\x8AJ\x8En\x82\xB7\x82\xE9\x91O\x82\xC9\"\x82\xC9\x82\xCD\x83"
    "C"
    "\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xF0\x8AJ\x8En\x82\xB7\x82\xE9\x82\xC9\x82\xA0"
    "\x82\xBD\x82\xC1\x82\xC4\x82\xCC\x8A\xEE\x96{\x8E\x96\x8D\x80\x82\xAA\x90\xE0\x96"
    "\xBE\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B\n\x82\xDC\x82\xBD\x81"
    "A\x83"
    "f\x83"
    "B\x83X\x83P\x83"
    "b\x83g1\x82\xC9\x93\xFC\x82\xC1\x82\xC4\x82\xA2"
    "\x82\xE9README.TXT\x83t\x83@\x83"
    "C\x83\x8B\x82\xC9\x82\xCD\x83"
    "C\x83\x93\x83X"
    "\x83g\x81[\x83\x8B\x82\xC9\x8A\xD6\x82\xB7\x82\xE9\x92\x8D\x88\xD3\x8E\x96\x8D\x80"
    "\x82\xC8\x82\xC7\x8F"
    "d\x97v\x82\xC8\x8D\xC5\x90V\x8F\xEE\x95\xF1\x82\xAA\x8A\xDC"
    "\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x82\xCC\x82\xC5\x81"
    "A\x82\xBA\x82"
    "\xD0\x82\xA8\x93\xC7\x82\xDD\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B";
// "640x480x16色"
const char kVgaColour[] =
    "640x480x16\x90"
    "F";
// "640x480x16階調モノクロ"
const char kVgaMono[] = "640x480x16\x8AK\x92\xB2\x83\x82\x83m\x83N\x83\x8D";
// "色"
const char kColours[] =
    "\x90"
    "F";
// "Nimbro KVA ドライバーが選択されました。"
const char kKvaChosen[] =
    "Nimbro KVA \x83h\x83\x89\x83"
    "C\x83o\x81[\x82\xAA\x91I\x91\xF0\x82\xB3\x82\xEA\x82"
    "\xDC\x82\xB5\x82\xBD\x81"
    "B\n\nNimbro \x83I\x83\x93\x83\x89\x83"
    "C\x83\x93\x81"
    "E"
    "\x83w\x83\x8B\x83v \x82\xCC FAQ \x81i\x82\xE6\x82\xAD\x82\xA0\x82\xE9\x8E\xBF\x96"
    "\xE2\x82\xC6\x82\xBB\x82\xCC\x93\x9A\x82\xA6\x81j\x93\xE0\x82\xCC KVA \x83h\x83\x89"
    "\x83"
    "C\x83o\x81[\x82\xC9\x8A\xD6\x82\xB7\x82\xE9\x8F\xEE\x95\xF1\x82\xF0\x82\xB2"
    "\x97\x97\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\n";
// "ビデオの設定"
const char kVideoTitle[] =
    "\x83r\x83"
    "f\x83I\x82\xCC\x90\xDD\x92\xE8";
// "ご使用の DOS の 12 ドットフォントおよび 24 ドットフォントが使用可能になっていません。DOS の 12 ドッ"
const char kNoFonts[] =
    "\x82\xB2\x8Eg\x97p\x82\xCC DOS \x82\xCC 12 \x83h\x83"
    "b\x83g\x83t\x83H\x83\x93\x83"
    "g\x82\xA8\x82\xE6\x82\xD1 24 \x83h\x83"
    "b\x83g\x83t\x83H\x83\x93\x83g\x82\xAA\x8E"
    "g\x97p\x89\xC2\x94\\\x82\xC9\x82\xC8\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1"
    "\x81"
    "BDOS \x82\xCC 12 \x83h\x83"
    "b\x83g\x83t\x83H\x83\x93\x83g($DBCS12.FNT) \x82"
    "\xA8\x82\xE6\x82\xD1 24 \x83h\x83"
    "b\x83g\x83t\x83H\x83\x93\x83g($DBCS24.FNT) \x82"
    "\xAA\x8Eg\x97p\x89\xC2\x94\\\x82\xC9\x82\xC8\x82\xC1\x82\xC4\x82\xA2\x82\xE9\x82\xA9"
    "\x82\xC7\x82\xA4\x82\xA9\x82\xF0\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x8FI\x97\xB9"
    "\x8C\xE3\x82\xC9\x8Am\x94"
    "F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\n\n\x82\xB2\x8Eg\x97p\x83V\x83X\x83"
    "e\x83\x80\x82\xCC\x83\x81\x83\x82\x83\x8A"
    "\x97"
    "e\x97\xCA\x82\xC9\x97]\x97T\x82\xAA\x82\xA0\x82\xE9\x8F\xEA\x8D\x87\x82\xC9"
    "\x82\xCD\x82\xB1\x82\xEA\x82\xE7\x82\xCC\x83t\x83H\x83\x93\x83g\x82\xF0\x8Eg\x97p"
    "\x89\xC2\x94\\\x82\xC9\x82\xB5\x82\xC4\x82\xA8\x82\xAD\x82\xB1\x82\xC6\x82\xF0\x82"
    "\xA8\x8A\xA9\x82\xDF\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\n\n\x90\xDD\x92\xE8\x82\xCC\x8F"
    "\xDA\x8D\xD7\x82\xC9\x82\xC2\x82\xA2\x82\xC4\x82\xCD\x81"
    "ADOS \x83\x86\x81[\x83"
    "U\x81[\x83Y\x81"
    "E\x83K\x83"
    "C\x83h\x82\xA8\x82\xE6\x82\xD1Nimbro for DOS \x83"
    "C"
    "\x83\x93\x83X\x83g\x81[\x83\x8B\x81"
    "E\x83K\x83"
    "C\x83h\x82\xF0\x8EQ\x8F\xC6\x82"
    "\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B";
// "　　ファイルをコピーしています。"
const char kCopying[] =
    "\x81@\x81@\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x83R\x83s\x81[\x82\xB5\x82\xC4\x82\xA2"
    "\x82\xDC\x82\xB7\x81"
    "B\n\n\x81@\x81@\x82\xB5\x82\xCE\x82\xE7\x82\xAD\x82\xA8\x91"
    "\xD2\x82\xBF\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B";
// "Nimbro のインストールは完了しました。"
const char kComplete[] =
    "Nimbro \x82\xCC\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xCD\x8A\xAE\x97\xB9\x82"
    "\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x81"
    "E\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\x8FI\x97\xB9\x8C\xE3\x81"
    "A\x90\xDD\x92\xE8\x82\xF0\x97L\x8C\xF8\x82\xC9\x82\xB7"
    "\x82\xE9\x82\xBD\x82\xDF DOS \x82\xF0\x8D\xC4\x8BN\x93\xAE\x82\xB5\x82\xC4\x82\xAD"
    "\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\n\nLAN \x90\xDA\x91\xB1\x82\xCC\x8F\xEA\x8D\x87\x82"
    "\xCD\x81"
    "ADOS \x82\xCC\x8D\xC4\x8BN\x93\xAE\x82\xCC\x91O\x82\xC9 CONFIG.SYS\x81"
    "APROTOCOL.INI \x82\xF0\x95\xD2\x8FW\x82\xB5\x82\xC4\x83l\x83"
    "b\x83g\x83\x8F\x81"
    "[\x83N\x81"
    "E\x83h\x83\x89\x83"
    "C\x83o\x81[\x82\xF0\x97L\x8C\xF8\x82\xC9\x82\xB5"
    "\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\x8F\xDA\x8D\xD7\x82\xC9\x82\xC2\x82"
    "\xA2\x82\xC4\x82\xCD\x81"
    "A\x83l\x83"
    "b\x83g\x83\x8F\x81[\x83N\x81"
    "E\x83h\x83"
    "\x89\x83"
    "C\x83o\x81[\x95t\x91\xAE\x82\xCC\x90\xE0\x96\xBE\x8F\x91\x82\xA8\x82\xE6"
    "\x82\xD1 Nimbro for DOS \x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x81"
    "E\x83K\x83"
    "C"
    "\x83h\x82\xF0\x8EQ\x8F\xC6\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B"
    "\n\nNimbro \x82\xF0\x8BN\x93\xAE\x82\xB7\x82\xE9\x82\xC9\x82\xCD\x81"
    "A'NIMBRO' "
    "\x82\xC6\x93\xFC\x97\xCD\x82\xB5\x81"
    "AEnter \x83L\x81[\x82\xF0\x89\x9F\x82\xB5\x82"
    "\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\x90\xDD\x92\xE8\x82\xCC\x95\xCF\x8DX"
    "\x82\xF0\x82\xB7\x82\xE9\x82\xC9\x82\xCD\x81"
    "A'CONFIG' \x82\xC6\x93\xFC\x97\xCD"
    "\x82\xB5\x81"
    "AEnter \x83L\x81[\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82"
    "\xB3\x82\xA2 \x81"
    "B\n";
// ""
const char kLastLine[] =
    "\n\x81u\x97\xB9\x89\xF0\x81v\x82\xF0\x91I\x91\xF0\x82\xB7\x82\xE9\x82\xC6\x81"
    "A"
    "\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x81"
    "E\x83v\x83\x8D\x83O\x83\x89\x83\x80"
    "\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\n";
// "Minibook M7 の、工場出荷時の AUTOEXEC.BAT には次のような行が含まれています。"
const char kHandheld[] =
    "Minibook M7 \x82\xCC\x81"
    "A\x8DH\x8F\xEA\x8Fo\x89\xD7\x8E\x9E\x82\xCC AUTOEXEC.B"
    "AT \x82\xC9\x82\xCD\x8E\x9F\x82\xCC\x82\xE6\x82\xA4\x82\xC8\x8Ds\x82\xAA\x8A\xDC\x82"
    "\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B\n\n     IF EXIST C:\\QK\\QK."
    "BAT C:\\QK\\QK.BAT\n\n\x82\xB1\x82\xCC\x82\xDC\x82\xDC QK.BAT \x82\xAA\x8E\xC0\x8D"
    "s\x82\xB3\x82\xEA\x82\xE9\x82\xC6\x81"
    "ANimbro \x82\xCC\x83"
    "C\x83\x93\x83X\x83"
    "g\x81|\x83\x8B\x81"
    "E\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xAA AUTOEXEC.BAT \x82"
    "\xCC\x8D\xC5\x8C\xE3\x94\xF6\x82\xC9\x92\xC7\x89\xC1\x82\xB5\x82\xBD\x8Ds\x82\xAA"
    "\x8E\xC0\x8Ds\x82\xB3\x82\xEA\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x81"
    "ANimbro \x82\xAA"
    "\x8BN\x93\xAE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\x82\xB1\x82\xCC\x82"
    "\xE6\x82\xA4\x82\xC8\x8F\xEA\x8D\x87\x82\xC9\x82\xCD\x81"
    "A\x8F\xE3\x8BL\x82\xCC"
    "\x8Ds\x82\xF0 Nimbro \x82\xCC\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x81"
    "E\x83v"
    "\x83\x8D\x83O\x83\x89\x83\x80\x82\xAA\x92\xC7\x89\xC1\x82\xB5\x82\xBD\x8Ds\x82\xE6"
    "\x82\xE8\x82\xE0\x8C\xE3\x94\xF6\x82\xC9\x88\xDA\x93\xAE\x82\xB5\x82\xC4\x82\xAD\x82"
    "\xBE\x82\xB3\x82\xA2\x81"
    "B\n";
// "Nimbro のインストールは完了していません。"
const char kFailed[] =
    "Nimbro \x82\xCC\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xCD\x8A\xAE\x97\xB9\x82"
    "\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n\x83t\x83@\x83"
    "C\x83\x8B\x82"
    "\xCC\x83R\x83s\x81[\x82\xDC\x82\xBD\x82\xCD\x90\xDD\x92\xE8\x82\xCC\x8F\x91\x82\xAB"
    "\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\x83"
    "f\x83"
    "B\x83X\x83P\x83"
    "b\x83g\x82\xC6\x83"
    "f\x83"
    "B\x83X\x83N\x82\xCC\x8B\xF3"
    "\x82\xAB\x97"
    "e\x97\xCA\x82\xF0\x8Am\x82\xA9\x82\xDF\x82\xC4\x82\xA9\x82\xE7\x81"
    "A\x82\xE0\x82\xA4\x88\xEA\x93x\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB5\x82"
    "\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\n";

// "CHIPS 65535 Flat Panel VGA": the handheld model's display controller.
const char kFlatPanelOem[] = "CHIPS 65535 Flat Panel VGA";
// These texts are more than labels: TakeVideo stores the chosen one in g_SetupState.video, and
// InitVideo compares them with that field or with the "Video" value of the installation file to
// preselect a driver. A changed spelling would no longer match a stored one.
const char* const kDrivers[4] = {"VGA", "SVGA(VESA)", "KVA", "CT(MinibookM7)"};
// Indexes into kDrivers, so both must keep the same order. InitVideo also loops from kVga to kCt,
// which needs the values to be consecutive.
enum { kVga, kSvga, kKva, kCt };

enum : uint32_t {
    kOpeningBitmap = 631,
    kOpeningTimer = 1,
    kArrowPointer = 1,
    kWaitPointer = 3,
    // The multi-line edit's transfer messages.
    kMleSetImportExport = 0x1C2,
    kMleImport = 0x1C3,
    // The text items of pages 516 and 517 (sharing id 1 with Next, as the
    // lists of 506 and 507 share 2 with Cancel: they notify, the buttons
    // command) and of page 512.
    kTextItem = 1,
    kFontTextItem = 3,
    // Page 518's two choices (ids shared with Next and Cancel likewise).
    kReducedButton = 1,
    kFullButton = 2,
    kDriverList = 2,
    kModeList = 4,
    kConnectionList = 2,
};

// A read-only multi-line item filled with text.
void SetMleText(VuHandle page, uint32_t item, const char* text) {
    VuHandle mle = VuWindowFromId(page, item);
    const uint32_t n = (uint32_t)strlen(text);
    // The import message takes the insert position by address; 0 puts the text at the start.
    int32_t at = 0;
    // The buffer is announced with its terminator (n + 1), but only n characters are imported, so
    // the zero does not become part of the text. The order matters: the import reads from the
    // buffer set here.
    VuSendMessage(mle, kMleSetImportExport, (uint32_t)(uintptr_t)text, n + 1);
    VuSendMessage(mle, kMleImport, (uint32_t)(uintptr_t)&at, n);
    // Takes the buffer away from the control again once the import is done.
    VuSendMessage(mle, kMleSetImportExport, 0, 0);
}

// The push button of that id (a list, text or choice may share the id).
VuHandle PushButton(VuHandle page, uint32_t id) {
    // Walks the page's children, because a lookup by id alone could return the list or text that
    // shares it. A child must pass three tests: the id, the class name "#3", and 0 or 7 in the low
    // four bits of its style. A choice with the same id and class fails on the last one. The
    // answer is 0 when no child passes.
    for (VuHandle c = VuQueryWindow(page, VU_QW_TOP); c; c = VuQueryWindow(c, VU_QW_NEXT)) {
        char name[8] = "";
        VuQueryClassName(c, sizeof name, name);
        const uint32_t kind = VuQueryWindowWord32(c, VU_QWL_STYLE) & 0xF;
        if (VuQueryWindowWord16(c, VU_QWS_ID) == id && !strcmp(name, "#3") &&
            (kind == 0 || kind == 7))
            return c;
    }
    return 0;
}

void ShowPointer(uint32_t id) {
    VuSetPointer(VU_HWND_DESKTOP, VuQuerySysPointer(VU_HWND_DESKTOP, id, 0));
}

// Moving on: the page closes, the next one is posted.
void Next(VuHandle page, uint32_t next) {
    // The next page is posted, not run from here: this code still executes inside the old page's
    // procedure, and a direct call would nest one modal dialog in another for every step of the
    // wizard.
    VuDismissDialog(page, 1);
    SetupPostPage(next);
}

// What every page with Next, Back, Cancel and Help shares: centring,
// the help key, Cancel's question. Answers 1 when msg was taken.
int CommonPage(VuHandle page, uint32_t msg, uint32_t p1, uint32_t back, uint32_t backItem,
               uint32_t helpItem, uint32_t helpId, int32_t* result) {
    *result = 0;
    // Pages call this after their own handling of Next, or take Next themselves when it answers 0.
    // Whatever it takes is answered through *result, which is 0 in each case.
    switch (msg) {
        case VM_HELP: SetupRequestHelp(helpId); return 1;
        case VM_COMMAND: {
            const uint32_t item = p1 & 0xFFFF;
            // Item 2 is Cancel on every page that comes here. The page is not dismissed at this
            // point; the question and its outcome belong to SetupConfirmCancel.
            if (item == 2) {
                SetupConfirmCancel(page);
                return 1;
            }
            if (item == helpItem) {
                SetupRequestHelp(helpId);
                return 1;
            }
            // A backItem of 0 means the page has no Back button. Without that test a command with
            // item 0 would lead to page 0.
            if (backItem && item == backItem) {
                Next(page, back);
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

// ---- The VESA BIOS, asked through a conventional-memory block ----

struct Vesa {
    // What ProbeVesa found. The three arrays run in parallel and only their first modeCount
    // entries are valid. flatPanel can only be set together with present.
    bool present;
    bool flatPanel;
    int modeCount;
    int32_t width[16], height[16], colours[16];
};

// A conventional-memory block from the DPMI host: its segment, 0 when
// refused; *selector for the freeing.
uint16_t AllocLow(uint16_t paragraphs, uint16_t* selector) {
    // DPMI function 0100h: BX holds the size in paragraphs of 16 bytes, so a request for 32 gives
    // 512 bytes. On success AX is the real-mode segment and DX the selector; with carry set the
    // request failed and *selector is not written.
    PcRegs r = {};
    r.ax = 0x0100;
    r.bx = paragraphs;
    PcInt86(0x31, &r);
    if (r.eflags & PC_FLAG_CF) return 0;
    *selector = r.dx;
    return r.ax;
}
// DPMI function 0101h frees by selector, not by segment, which is why callers keep both values
// from AllocLow.
void FreeLow(uint16_t selector) {
    PcRegs r = {};
    r.ax = 0x0101;
    r.dx = selector;
    PcInt86(0x31, &r);
}
// The linear address a far pointer in a BIOS block names (the video ROM's
// texts and lists lie outside conventional memory: read them by address).
uint32_t FarAddress(const uint8_t* at) {
    // Far pointers are stored offset first, each half low byte first. The bytes 34 12 00 C0 mean
    // C000:1234, which is the linear address C1234h.
    return PcSegOff((uint16_t)(at[2] | at[3] << 8), (uint16_t)(at[0] | at[1] << 8));
}

// 4F00h with AX = 004Fh is a VESA BIOS; the modes kept are those of 256
// colours at the three sizes the drivers know.
Vesa ProbeVesa() {
    // Starts all zero, so a refused memory block or a missing VESA BIOS gives the answer "not
    // present, no modes".
    Vesa v = {};
    uint16_t sel = 0;
    // The 512 bytes serve twice: first for the controller's block from 4F00h, then for the
    // 256-byte block of each mode from 4F01h.
    const uint16_t seg = AllocLow(32, &sel);
    if (!seg) return v;
    uint8_t* buf = PcConvPtr(PcSegOff(seg, 0));
    PcRegs r = {};
    r.ax = 0x4F00;
    r.es = seg;
    r.di = 0;
    PcInt86Real(0x10, &r);
    // Both signs are needed: the status in AX and the signature in the block. Without them the
    // pointers read below would be meaningless.
    if (buf && r.ax == 0x004F && !memcmp(buf, "VESA", 4)) {
        v.present = true;
        // The size includes the terminating zero, so 27 bytes are compared and the BIOS text must
        // end where the constant ends. A longer text with the same beginning does not count as the
        // flat panel.
        char oem[sizeof kFlatPanelOem];
        PcMemRead(FarAddress(buf + 6), oem, sizeof oem);
        v.flatPanel = !memcmp(oem, kFlatPanelOem, sizeof oem);
        // The mode numbers are copied out before any mode is queried, because 4F01h writes into
        // the same buffer and the list itself may lie in there. For the same reason the list's
        // address is computed just once, at the start of the loop.
        uint16_t modes[64];
        int n = 0;
        for (const uint32_t list = FarAddress(buf + 14); n < 64; n++) {
            const uint16_t m = PcPeek16(list + 2 * (uint32_t)n);
            // FFFFh ends the list. The limit of 64 stops the loop if that mark never comes.
            if (m == 0xFFFF) break;
            modes[n] = m;
        }
        // Stops when the 16 places in Vesa are full, even if more modes are listed.
        for (int i = 0; i < n && v.modeCount < 16; i++) {
            // The registers are set afresh for each call, since the previous one has returned its
            // results in them.
            r = {};
            r.ax = 0x4F01;
            r.cx = modes[i];
            r.es = seg;
            r.di = 0;
            // Cleared so that a call which fills in little or nothing cannot pass with the data of
            // the mode before.
            memset(buf, 0, 256);
            PcInt86Real(0x10, &r);
            // Bit 0 of the first byte says that the hardware supports the mode; byte 25 is the
            // number of bits per pixel, and 8 bits make 256 colours.
            if (r.ax != 0x004F || !(buf[0] & 1) || buf[25] != 8) continue;
            // Width and height are 16-bit values, low byte first: 20 03 is 0320h, or 800, and 58
            // 02 is 0258h, or 600.
            const int32_t w = buf[18] | buf[19] << 8, h = buf[20] | buf[21] << 8;
            if (!((w == 1024 && h == 768) || (w == 800 && h == 600) || (w == 640 && h == 480)))
                continue;
            v.width[v.modeCount] = w;
            v.height[v.modeCount] = h;
            v.colours[v.modeCount] = 256;
            v.modeCount++;
        }
    }
    // Every path after a successful allocation ends here, so the block is returned whether or not
    // a VESA BIOS answered.
    FreeLow(sel);
    return v;
}

// ---- Page 513: the opening banner ----

struct Opening {
    // The banner's state, reset at each VM_INITDIALOG. The bitmap belongs to the page from loading
    // until VM_DESTROY; closed makes CloseOpening act once, although the timer and two buttons can
    // all reach it.
    BitmapRec* bitmap;
    int ticks;
    int closed;
};
Opening s_opening;

void CloseOpening(VuHandle page) {
    if (s_opening.closed) return;
    s_opening.closed = 1;
    // The timer is stopped before the page goes, so that it does not go on ticking for a dismissed
    // dialog.
    VuStopTimer(g_Setup.anchor, page, kOpeningTimer);
    VuDismissDialog(page, 1);
    // When the opening is already over, the page just closes: no second notice to the main window
    // and no further page posted. Otherwise an existing installation skips the welcome and
    // page-list texts and starts at the edition.
    if (g_Setup.openingOver) return;
    VuPostMessage(g_Setup.main, SETUP_WM_OPENING_OVER, 0, 0);
    SetupPostPage(g_SetupState.existing ? SETUP_PAGE_EDITION : SETUP_PAGE_WELCOME);
}

int32_t OpeningPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: {
            s_opening = Opening{};
            s_opening.bitmap = GfxLoadBitmap(nullptr, g_Setup.module, kOpeningBitmap, 0, 0);
            // The length field is filled in before the query, which gets the header with its size
            // already stated.
            BmpInfoHeader h = {};
            h.length = sizeof h;
            Rect r;
            if (s_opening.bitmap && GfxQueryBitmapInfoHeader(s_opening.bitmap, &h) &&
                VuQueryWindowRect(page, &r)) {
                // The page takes the picture's size; item 2 keeps its place
                // from the right edge.
                const int32_t dx = (int32_t)h.width - (r.right - r.left);
                // dx was taken from the old page width, so it must be computed before this resize.
                // With a picture 400 wide on a page 360 wide, dx is 40, and an item at x 300 moves
                // to 340.
                VuSetWindowPos(page, 0, 0, 0, (int32_t)h.width, (int32_t)h.height, VU_POS_SIZE);
                VuHandle item = VuWindowFromId(page, 2);
                Rect ir;
                if (item && VuQueryWindowRect(item, &ir)) {
                    Point at = {0, 0};
                    // Turns the item's own origin into page coordinates, which is what the move
                    // below works in.
                    VuMapWindowPoints(item, page, &at, 1);
                    VuSetWindowPos(item, 0, at.x + dx, at.y, 0, 0, VU_POS_MOVE);
                }
            }
            // Centring comes after the resize, since it depends on the page's final size.
            SetupCenterDialog(page);
            // One tick per 1000 ms; the third tick closes the page, so the banner stays for about
            // three seconds unless a button ends it sooner.
            VuStartTimer(g_Setup.anchor, page, kOpeningTimer, 1000);
            return 0;
        }
        case VM_PAINT: {
            // Without a picture the default procedure paints the page, and the banner still runs
            // its time.
            if (!s_opening.bitmap) break;
            PresSpace* ps = VuBeginPaint(page, nullptr, nullptr);
            if (!ps) return 0;
            Point at = {0, 0};
            GfxDrawBitmap(ps, s_opening.bitmap, nullptr, &at, 0, 15, DBM_IMAGE_COLOURS);
            VuEndPaint(ps);
            return 0;
        }
        case VM_TIMER:
            if ((p1 & 0xFFFF) != kOpeningTimer) break;
            if (++s_opening.ticks >= 3) CloseOpening(page);
            return 0;
        case VM_COMMAND:
            if ((p1 & 0xFFFF) == 1 || (p1 & 0xFFFF) == 2) CloseOpening(page);
            return 0;
        case VM_DESTROY:
            if (s_opening.bitmap) GfxDeleteBitmap(s_opening.bitmap);
            // Cleared after the deletion, so a later paint or destroy message finds no bitmap to
            // use.
            s_opening.bitmap = nullptr;
            break;
        default: break;
    }
    return VuDefDlgProc(page, msg, p1, p2);
}

// ---- Pages 516 and 517: the welcome text and the list of pages ----

int32_t TextPage(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2, const char* text,
                 uint32_t helpId, uint32_t next) {
    int32_t result;
    // The shared body of both text pages, which differ only in text, help id and following page.
    // Neither has a Back button, hence the two zeros passed to CommonPage; item 3 is Help.
    if (msg == VM_INITDIALOG) {
        SetupCenterDialog(page);
        SetMleText(page, kTextItem, text);
        // Enter goes on: the focus on Next, not on the text.
        VuFocusDialogItem(PushButton(page, 1));
        // The answer is 1 because the focus was set here; VideoPageProc, which leaves the focus
        // alone, answers 0.
        return 1;
    }
    if (CommonPage(page, msg, p1, 0, 0, 3, helpId, &result)) return result;
    if (msg == VM_COMMAND) {
        if ((p1 & 0xFFFF) == 1) Next(page, next);
        // Commands that nobody took end here and do not reach the default procedure.
        return 0;
    }
    return VuDefDlgProc(page, msg, p1, p2);
}
int32_t WelcomePageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    return TextPage(page, msg, p1, p2, kWelcome, 550, SETUP_PAGE_LIST);
}
int32_t ListPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    return TextPage(page, msg, p1, p2, kPageList, 551, SETUP_PAGE_EDITION);
}

// ---- Page 518: the edition ----

uint32_t s_moduleAtStart;

int32_t EditionPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    int32_t result;
    switch (msg) {
        case VM_INITDIALOG: {
            SetupCenterDialog(page);
            // Kept so that Next can tell whether the choice differs from the one the page opened
            // with; moduleChanged is set only in that case.
            s_moduleAtStart = g_SetupPaths.module;
            // A module value of 1 is the full edition; any other value preselects the reduced one.
            // Next stores the choice in the same coding, 0 for reduced and 1 for full.
            const uint32_t item = g_SetupPaths.module == 1 ? kFullButton : kReducedButton;
            VuSendItemMessage(page, item, VM_BUTTONSETCHECK, 1, 0);
            VuFocusDialogItem(VuWindowFromId(page, item));
            return 1;
        }
        case VM_COMMAND:
            if ((p1 & 0xFFFF) == 1) {
                g_SetupPaths.module =
                    VuSendItemMessage(page, kReducedButton, VM_BUTTONQUERYCHECK, 0, 0) == 1 ? 0 : 1;
                if (g_SetupPaths.module != s_moduleAtStart) g_SetupState.moduleChanged = 1;
                Next(page, SETUP_PAGE_VIDEO);
                return 0;
            }
            break;
        default: break;
    }
    // Reached by every message the switch did not finish. The page has no Back button, and its
    // Help is item 5.
    if (CommonPage(page, msg, p1, 0, 0, 5, 566, &result)) return result;
    if (msg == VM_COMMAND) return 0;
    return VuDefDlgProc(page, msg, p1, p2);
}

// ---- Page 506: the video driver and mode ----

struct Video {
    // Translates list positions to driver numbers, since drivers that were not found leave no gap
    // in the list. With VGA and KVA only, shown is {0, 2}, and list position 1 means KVA.
    int shown[4];  // the drivers in list order (kVga...)
    int count;
    Vesa vesa;
    // The answer of SetupKvaPresent: not zero puts KVA in the driver list, and the value 2 also
    // adds 800x600 to its modes.
    uint32_t kva;
};
Video s_video;

void AddItem(VuHandle page, uint32_t list, const char* text) {
    VuSendItemMessage(page, list, VM_LISTINSERTITEM, (uint32_t)LIST_END, (uint32_t)(uintptr_t)text);
}

int ShownDriver(VuHandle page) {
    const int32_t i = VuSendItemMessage(page, kDriverList, VM_LISTQUERYSELECTION, 0xFFFF, 0);
    // With no selection or one out of range the answer is VGA, which InitVideo puts in the list in
    // every case.
    return i >= 0 && i < s_video.count ? s_video.shown[i] : kVga;
}

// The modes of the driver chosen, with the one to select.
void FillModes(VuHandle page) {
    const int driver = ShownDriver(page);
    // The list is emptied first, so the function can run again for each new driver, or twice for
    // the same one, without doubled entries.
    VuSendItemMessage(page, kModeList, VM_LISTDELETEALL, 0, 0);
    int32_t select = 0, n = 0;
    char text[40];
    // Adds one mode and counts it in n. The stored width picks the entry to select, but only if
    // the stored driver is the one shown: with "KVA" and 800 stored, the list 640, 800 selects
    // position 1. Without a match, position 0 stays selected.
    auto add = [&](int32_t w, int32_t h, int32_t colours) {
        // TakeVideo reads the numbers back out of this text, so width must come first and "x" must
        // follow it directly.
        snprintf(text, sizeof text, "%dx%dx%d%s", (int)w, (int)h, (int)colours, kColours);
        AddItem(page, kModeList, text);
        if (!strcmp(g_SetupState.video, kDrivers[driver]) && w == g_SetupState.screenWidth)
            select = n;
        n++;
    };
    if (driver == kVga) {
        // The two VGA entries differ in colour, not in size, so the mono setting and not the width
        // decides which is selected. Their order has to fit the 1 and 0 below.
        AddItem(page, kModeList, kVgaColour);
        AddItem(page, kModeList, kVgaMono);
        select = g_SetupValues.mono ? 1 : 0;
    } else if (g_Setup.listAllDrivers) {
        // Nothing was probed in this case, so the modes are fixed: three sizes for each driver
        // here, but only 640x480 for the last one.
        add(640, 480, 256);
        if (driver != kCt) {
            add(800, 600, 256);
            add(1024, 768, 256);
        }
    } else if (driver == kKva) {
        add(640, 480, 256);
        if (s_video.kva == 2) add(800, 600, 256);
        // The largest KVA mode depends on the memory figure, separately from the test for 800x600
        // above.
        if (g_SetupKvaMemory >= 9) add(1024, 768, 256);
    } else {
        // SVGA and CT both come here and offer what the VESA probe kept, in the BIOS's own order.
        for (int i = 0; i < s_video.vesa.modeCount; i++)
            add(s_video.vesa.width[i], s_video.vesa.height[i], s_video.vesa.colours[i]);
    }
    VuSendItemMessage(page, kModeList, VM_LISTSELECTITEM, (uint32_t)select, 1);
}

void InitVideo(VuHandle page) {
    // Clears the results of an earlier visit, because Back can bring the user here again and count
    // must start from 0.
    s_video = Video{};
    if (g_Setup.listAllDrivers) {
        // Offers all four drivers without touching the hardware; the probe results stay zero.
        for (int d = kVga; d <= kCt; d++) s_video.shown[s_video.count++] = d;
    } else {
        s_video.vesa = ProbeVesa();
        s_video.kva = SetupKvaPresent();
        // VGA needs no test and comes first. Each of the others is added only when its probe
        // succeeded, at most four in all, which is the size of shown.
        s_video.shown[s_video.count++] = kVga;
        if (s_video.vesa.present) s_video.shown[s_video.count++] = kSvga;
        if (s_video.kva) s_video.shown[s_video.count++] = kKva;
        if (s_video.vesa.flatPanel) s_video.shown[s_video.count++] = kCt;
    }
    // A choice already made in this run wins over the one from the installation file. If neither
    // names a driver in the list, the first entry is selected.
    const char* current = g_SetupState.video[0] ? g_SetupState.video : g_SetupPaths.video;
    int32_t select = 0;
    for (int i = 0; i < s_video.count; i++) {
        AddItem(page, kDriverList, kDrivers[s_video.shown[i]]);
        if (!strcmp(current, kDrivers[s_video.shown[i]])) select = i;
    }
    // The selection's notice fills the mode list.
    VuSendItemMessage(page, kDriverList, VM_LISTSELECTITEM, (uint32_t)select, 1);
    // Filled here as well, so the mode list does not depend on the notice having arrived. A second
    // fill does no harm, as FillModes empties the list first.
    FillModes(page);
}

void TakeVideo(VuHandle page) {
    const int driver = ShownDriver(page);
    // Stays empty when no mode is selected; width and height then both come out as 0.
    char mode[64] = "";
    const int32_t i = VuSendItemMessage(page, kModeList, VM_LISTQUERYSELECTION, 0xFFFF, 0);
    // The item's position goes in the low word and the buffer size in the high word: position 1
    // with 64 bytes is 00400001h.
    if (i >= 0)
        VuSendItemMessage(page, kModeList, VM_LISTQUERYITEMTEXT, (uint32_t)i | sizeof mode << 16,
                          (uint32_t)(uintptr_t)mode);
    snprintf(g_SetupState.video, sizeof g_SetupState.video, "%s", kDrivers[driver]);
    // Compared with the very text FillModes inserted, so choosing any other mode resets mono to 0.
    g_SetupValues.mono = !strcmp(mode, kVgaMono) ? 1 : 0;
    char* x = nullptr;
    // strtol stops at the first "x" and leaves x pointing there. From "800x600x256" this gives
    // 800, and the next line reads 600 from behind the "x".
    g_SetupState.screenWidth = (int32_t)strtol(mode, &x, 10);
    g_SetupState.screenHeight = x && *x == 'x' ? (int32_t)strtol(x + 1, nullptr, 10) : 0;
    if (driver == kKva) SetupMessage(kKvaChosen, kVideoTitle, VU_MB_OK | VU_MB_INFORMATION);
}

int32_t VideoPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    int32_t result;
    switch (msg) {
        case VM_INITDIALOG:
            SetupCenterDialog(page);
            InitVideo(page);
            return 0;
        case VM_CONTROLNOTIFY:
            // The low word of p1 is the control and the high word the event. Only a new selection
            // in the driver list refills the modes; selecting a mode needs no action until Next.
            if ((p1 & 0xFFFF) == kDriverList && p1 >> 16 == LISTN_SELECT) FillModes(page);
            return 0;
        case VM_COMMAND:
            if ((p1 & 0xFFFF) == 1) {
                // The choice is read before the page closes, since it exists only in the page's
                // two lists.
                TakeVideo(page);
                Next(page, SETUP_PAGE_CONNECTION);
                return 0;
            }
            break;
        default: break;
    }
    if (CommonPage(page, msg, p1, SETUP_PAGE_EDITION, 5, 6, 552, &result)) return result;
    if (msg == VM_COMMAND) return 0;
    return VuDefDlgProc(page, msg, p1, p2);
}

// ---- Page 507: the connection type ----

int32_t ConnectionPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    int32_t result;
    switch (msg) {
        case VM_INITDIALOG:
            SetupCenterDialog(page);
            // The order is fixed by its uses: position 0 is LAN and position 1 is dial-up, both
            // when selecting below and when reading the choice at Next.
            AddItem(page, kConnectionList, "LAN");
            AddItem(page, kConnectionList, kSetupDialUp);
            // Any stored value other than the dial-up text, an empty one included, selects LAN.
            VuSendItemMessage(page, kConnectionList, VM_LISTSELECTITEM,
                              !strcmp(g_SetupState.connection, kSetupDialUp) ? 1 : 0, 1);
            return 0;
        case VM_COMMAND:
            if ((p1 & 0xFFFF) == 1) {
                const bool dialUp =
                    VuSendItemMessage(page, kConnectionList, VM_LISTQUERYSELECTION, 0xFFFF, 0) == 1;
                snprintf(g_SetupState.connection, sizeof g_SetupState.connection, "%s",
                         dialUp ? kSetupDialUp : "LAN");
                // The comparison is with the connection held in g_SetupPaths, not with what this
                // page showed on opening.
                if (strcmp(g_SetupState.connection, g_SetupPaths.connection))
                    g_SetupState.connectionChanged = 1;
                // The choice also decides the path through the wizard: dial-up and LAN each go on
                // to a page of their own.
                Next(page, dialUp ? SETUP_PAGE_DIALUP : SETUP_PAGE_LAN);
                return 0;
            }
            break;
        default: break;
    }
    if (CommonPage(page, msg, p1, SETUP_PAGE_VIDEO, 3, 4, 553, &result)) return result;
    if (msg == VM_COMMAND) return 0;
    return VuDefDlgProc(page, msg, p1, p2);
}

// ---- Page 512: the DOS font check ----

int32_t FontsPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG:
            SetupCenterDialog(page);
            // Both sizes must be there to skip the page. If the 12-dot test fails, the 24-dot one
            // is not made.
            if (SetupGlyphAvailable(12) && SetupGlyphAvailable(24)) {
                // Nothing to tell: straight on to the copying.
                Next(page, SETUP_PAGE_COPY);
                return 1;
            }
            SetMleText(page, kFontTextItem, kNoFonts);
            return 0;
        case VM_COMMAND:
            // Missing fonts do not stop the installation: the page only informs, and Next leads to
            // the same copying page.
            if ((p1 & 0xFFFF) == 1) Next(page, SETUP_PAGE_COPY);
            if ((p1 & 0xFFFF) == 2) SetupConfirmCancel(page);
            return 0;
        default: return VuDefDlgProc(page, msg, p1, p2);
    }
}

// ---- Page 515: copying and completion ----

void Finish(VuHandle page) {
    ShowPointer(kWaitPointer);
    // The whole work runs inside this one call, so the wait pointer is set before it and taken
    // back before any message appears.
    const int ok = SetupCopyAndFinish(g_Setup.main);
    ShowPointer(kArrowPointer);
    VuDismissDialog(page, 1);
    if (!ok) {
        // A copy or a write that failed is never reported as an install.
        g_Setup.exitCode = 1;
        SetupMessage(kFailed, kSetupTitle, VU_MB_OK | VU_MB_ERROR);
    } else if (ProbeVesa().flatPanel) {
        // The flat-panel machine gets two messages: the completion text without its closing line,
        // then the note for that model with the closing line at its end. All others get completion
        // text and closing line in one.
        SetupMessage(kComplete, kSetupTitle, VU_MB_OK | VU_MB_INFORMATION);
        // Static, which keeps the joined text off the stack. Both sizes include a terminator, so
        // the buffer is one byte larger than needed and nothing is cut.
        static char both[sizeof kHandheld + sizeof kLastLine];
        snprintf(both, sizeof both, "%s%s", kHandheld, kLastLine);
        SetupMessage(both, kSetupTitle, VU_MB_OK | VU_MB_INFORMATION);
    } else {
        static char both[sizeof kComplete + sizeof kLastLine];
        snprintf(both, sizeof both, "%s%s", kComplete, kLastLine);
        SetupMessage(both, kSetupTitle, VU_MB_OK | VU_MB_INFORMATION);
    }
    // The setup ends after a failure as well as after success; by then exitCode has been set to 1
    // if the work failed.
    VuPostMessage(g_Setup.main, VM_QUIT, 0, 0);
}

int32_t CopyPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG:
            SetupCenterDialog(page);
            // With an existing installation the main window is hidden while the files are copied.
            if (g_SetupState.existing) VuShowWindow(g_Setup.main, 0);
            VuSetWindowText(VuWindowFromId(page, 1), kCopying);
            // The work is posted to the page instead of being started here, so that the dialog can
            // finish its start before Finish blocks it.
            VuPostMessage(page, SETUP_WM_WORK, 0, 0);
            return 0;
        case SETUP_WM_WORK: Finish(page); return 0;
        case VM_COMMAND: return 0;  // nothing to press while it works
        default: return VuDefDlgProc(page, msg, p1, p2);
    }
}

// Ties a page's procedure to its id, which is also the number of the dialog that VuDialogBox loads
// from the module.
struct PageEntry {
    uint32_t id;
    VuWindowProc proc;
};
// Pages are found by id, so the order has no effect. A new page needs an entry here and a larger
// array bound; with the bound left at 13 it would not compile.
const PageEntry kPages[13] = {
    {SETUP_PAGE_VIDEO, VideoPageProc},
    {SETUP_PAGE_CONNECTION, ConnectionPageProc},
    {SETUP_PAGE_LAN, SetupLanPageProc},
    {SETUP_PAGE_DIALUP, SetupDialUpPageProc},
    {SETUP_PAGE_MODEM, SetupModemPageProc},
    {SETUP_PAGE_DICTIONARY, SetupDictionaryPageProc},
    {SETUP_PAGE_FONTS, FontsPageProc},
    {SETUP_PAGE_OPENING, OpeningPageProc},
    {SETUP_PAGE_PASSWORD, SetupPasswordPageProc},
    {SETUP_PAGE_COPY, CopyPageProc},
    {SETUP_PAGE_WELCOME, WelcomePageProc},
    {SETUP_PAGE_LIST, ListPageProc},
    {SETUP_PAGE_EDITION, EditionPageProc},
};

}  // namespace

void SetupRunPage(uint32_t page) {
    for (const PageEntry& e : kPages)
        if (e.id == page) {
            // Returns only once the page has been dismissed. By then the page has usually posted
            // its successor, which comes back here as a new call. An id without an entry does
            // nothing.
            VuDialogBox(VU_HWND_DESKTOP, g_Setup.main, e.proc, g_Setup.module, page, nullptr);
            return;
        }
}

// The 16-dot glyphs of the two kana ranges go to the buffer first, as the
// glyph service expects them there before a request of another size; the
// answer counts only with carry clear and the whole of AX 0 (AH alone is 0
// when the font routine reports a glyph it could not deliver in AL).
int SetupGlyphAvailable(int dots) {
    if (dots != 12 && dots != 24) return 0;
    uint16_t sel = 0;
    // 506 paragraphs are 8096 bytes. The two ranges hold 163 and 87 codes, and 250 glyphs of 32
    // bytes take 8000; the 96 bytes left hold the glyph under test, which needs 72 bytes at 24 by
    // 24 dots.
    const uint16_t seg = AllocLow(506, &sel);
    if (!seg) return 0;
    // Shared by both fills through the reference capture, so the second range continues where the
    // first ended and the final request writes behind them, at offset 8000.
    uint16_t at = 0;
    auto fill = [&](uint16_t first, uint16_t last) {
        for (uint16_t code = first; code <= last; code++, at = (uint16_t)(at + 32)) {
            PcRegs r = {};
            r.ax = 0x500A;
            r.cx = code;
            // The size is given as two bytes, 10h by 10h for 16 by 16 dots: two bytes a row, 32 a
            // glyph, which is the step of at. The results of these calls are not looked at.
            r.dx = 0x1010;
            r.bx = seg;
            r.si = at;
            PcInt86Real(0x15, &r);
        }
    };
    fill(0x824F, 0x82F1);
    fill(0x8340, 0x8396);
    PcRegs r = {};
    r.ax = 0x500A;
    // The glyph asked for, 82A0h, lies in the first range filled above. 0C0Ch asks for 12 by 12
    // dots and 1818h for 24 by 24.
    r.cx = 0x82A0;
    r.dx = dots == 12 ? 0x0C0C : 0x1818;
    r.bx = seg;
    r.si = at;
    PcInt86Real(0x15, &r);
    const int ok = !(r.eflags & PC_FLAG_CF) && r.ax == 0;
    // The answer was taken from the registers already, so the block can be freed here for either
    // outcome.
    FreeLow(sel);
    return ok;
}
