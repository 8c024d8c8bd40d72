#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/NAME/SEED), taken from
the cases the unit tests use. Run it again after changing a seed; the files it
writes are committed so the fuzz build needs nothing but the compiler."""
import hashlib
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
US, RS, ESC = b"\x1f", b"\x1e", b"\x14"


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def cp949(text):
    return text.encode("cp949")


def binary_payload(data):
    return ESC + b"%08d" % len(data) + data


def grid(rows):
    out = b"%05d" % len(rows)
    for row in rows:
        for cell in row:
            out += cell + RS
    return out


def request(service, params):
    header = (b"20080805" + b"093015123" + b"010.001.002.003" + b"000000000" + b"KMVER "
              + service.ljust(10)[:10] + b"Y" + b"0" + b"0" + b"0" + b" " * 8)
    assert len(header) == 69
    return header + b"###" + US + b"".join(p + US for p in params) + b"\x00"


def reply(status, fields):
    header = bytearray(request(b"OMAN0307R6", [])[:69])
    header[57] = ord(status)
    return bytes(header) + US.join(fields)


def call_frame(service, data):
    return b"VCP1" + bytes([len(service)]) + service + struct.pack(">I", len(data)) + data


def reply_frame(error, data):
    return b"VCR1" + struct.pack(">II", error, len(data)) + data


PROGRAM = b"\x7fELF sample program bytes " * 8
ARCHIVE = zlib.compress(PROGRAM, 9)
SHA = hashlib.sha256(PROGRAM).hexdigest().encode()
LIST_ROWS = [
    [b"1", SHA, b"Fennlog.exe.zip", b"%d" % len(ARCHIVE), b"2024-03-07 23:59:58"],
    [b"2", SHA, b"VeltAuct.exe.zip", b"%d" % len(ARCHIVE), b"2024-03-05 10:15:30"],
    [b"3", SHA, b"notes.txt.zip", b"12", b"2024-03-06"],
]
FILE_LIST = grid(LIST_ROWS + [[b"END", b"", b"", b"", b""]])
SIGNED_LIST = grid(LIST_ROWS[:2] + [[b"END", b"7", b"", b"", b"2030-01-01 00:00:00"]])

# SplitBytes / SplitText: separator byte, white-space byte (0 = none), data.
for name, data in {
    "three_fields": b"A" + US + US + b"B" + US,
    "leading_empty": US + b"A",
    "escape_then_field": ESC + b"00000003" + b"\x00" + US + b"Z" + US + b"X",
    "binary_body": binary_payload(b"\x00\x1f\x00\x1f") + US + b"next",
    "escape_cut_short": ESC + b"00000009abc",
    "escape_bad_digits": ESC + b"0000x003abc",
    "text_stops_at_nul": b"one" + US + b"\x00" + US + b"two",
}.items():
    write("split", name, US + b"\x00" + data)
write("split", "cells_with_blanks", RS + b" " + b"  a" + RS + b" b " + RS + RS)

# The grid decoder.
for name, data in {
    "three_rows_two_columns": b"00003" + RS.join([b"a", b"b", b"c", b"d", b"e", b"f"]),
    "two_rows_three_cells": b"00002" + RS.join([b"a", b"b", b"c"]),
    "no_rows": b"00000",
    "empty_middle_cell": b"00001a" + RS + RS + b"c",
    "two_by_two": b"00002a" + RS + b"1" + RS + b"b" + RS + b"2",
    "file_list": FILE_LIST,
    "signed_list": SIGNED_LIST,
    "signed_count": b"-0001a" + RS,
    "not_a_count": b"12a45xyz",
}.items():
    write("grid", name, data)

# The binary decoder.
for name, data in {
    "four_bytes": ESC + b"00000004" + b"\x00\x01\x1f\xff",
    "empty": ESC + b"00000000",
    "archive": binary_payload(ARCHIVE),
    "announces_more": ESC + b"00000010" + b"abc",
    "bad_digits": ESC + b"00x00004" + b"abcd",
    "short": ESC + b"0000",
}.items():
    write("binary", name, data)

# Reply frames as a host might send them.
for name, data in {
    "ok": reply_frame(0, reply("Y", [FILE_LIST])),
    "no_such_service": reply_frame(6, b""),
    "failed_with_data": reply_frame(11, reply("N", [cp949("오류")])),
    "cut_short": reply_frame(0, b"0123456789")[:-4],
    "bad_magic": b"VCRX" + reply_frame(0, b"x")[4:],
    "over_limit": b"VCR1" + struct.pack(">II", 0, 0x7FFFFFFF),
    "header_only_part": b"VCR1\x00\x00",
    "trailing_bytes": reply_frame(0, b"data") + b"more",
}.items():
    write("reply_frame", name, data)

# Service replies: step (0 list, 1 download), error selector, reply data.
for name, data in {
    "file_list": b"\x00\x00" + reply("Y", [FILE_LIST]),
    "file_list_failed": b"\x00\x00" + reply("N", [cp949("서버 오류입니다")]),
    "file_list_short_row": b"\x00\x00" + reply("Y", [grid([[b"1", b"x", b"VeltLog.exe.zip"], [b"END"]])]),
    "file_list_bad_size": b"\x00\x00" + reply("Y", [grid([[b"1", SHA, b"VeltLog.exe.zip", b"1x2",
                                                           b"2024-01-01"], [b"END", b"", b"", b"", b""]])]),
    "download": b"\x01\x00" + reply("Y", [binary_payload(ARCHIVE)]),
    "download_cut": b"\x01\x00" + reply("Y", [ESC + b"00009999" + ARCHIVE]),
    "download_failed": b"\x01\x00" + reply("N", [cp949("요청한 파일은 배포 목록에 없습니다.")]),
    "short_reply": b"\x01\x00" + b"20080805",
    "service_failed": b"\x00\x03" + reply("N", [b"failure text"]),
}.items():
    write("service_reply", name, data)

# Call frames: limit/4, number of cut sizes, cut sizes, stream.
one = call_frame(b"OMAN0307R6", request(b"OMAN0307R6", [b"42", b"D", b"20080805"]))
for name, data in {
    "one_frame": b"\xff\x00" + one,
    "one_frame_in_pieces": b"\xff\x03\x00\x04\x10" + one,
    "two_frames": b"\xff\x01\x07" + one + call_frame(b"ECHO", b""),
    "bad_magic": b"\xff\x00" + b"GET / HTTP/1.1\r\n\r\n",
    "bad_name": b"\xff\x00" + b"VCP1\x03a b" + struct.pack(">I", 0),
    "long_name": b"\xff\x00" + b"VCP1\x21" + b"A" * 33,
    "too_large": b"\x01\x00" + call_frame(b"ECHO", b"x" * 8),
    "unfinished": b"\xff\x00" + one[:40],
}.items():
    write("call_frame", name, data)

# Byte streams sent to a live host.
for name, data in {
    "echo": call_frame(b"ECHO", b"hello"),
    "pipelined": call_frame(b"ECHO", b"a") + call_frame(b"NOPE", b"") + call_frame(b"ECHO", b"b"),
    "service_breaks_down": call_frame(b"FAIL", b""),
    "bad_magic_after_call": call_frame(b"ECHO", b"x") + b"JUNK",
    "bad_name": b"VCP1\x00",
    "over_limit": b"VCP1\x04ECHO" + struct.pack(">I", 5000) + b"abc",
    "unfinished": call_frame(b"ECHO", b"hello")[:11],
    "file_list_call": one,
}.items():
    write("host_stream", name, data)

# Request data for the update services.
for name, data in {
    "file_list": request(b"OMAN0307R6", [b"42", b"D", b"20080805"]),
    "download": request(b"OMAN0307R5", [b"42", b"VeltAuct.exe.zip"]),
    "download_other_case": request(b"OMAN0307R5", [b"42", b"veltauct.EXE.ZIP"]),
    "download_climbs": request(b"OMAN0307R5", [b"42", b"../VeltAuct.exe.zip"]),
    "download_folder": request(b"OMAN0307R5", [b"42", b"sub.zip"]),
    "download_link": request(b"OMAN0307R5", [b"42", b"outside.exe.zip"]),
    "download_hidden": request(b"OMAN0307R5", [b"42", b".hidden.zip"]),
    "korean_param": request(b"OMAN0307R5", [b"42", cp949("배포.exe.zip") + b"\x81"]),
    "no_terminator": request(b"OMAN0307R6", [b"42"])[:-1],
    "short": b"20080805",
}.items():
    write("server_request", name, data)

# INI files: section, key, value, another section and key (each ended by "\ "), content.
def ini_seed(section, key, value, other_section, other_key, content):
    fields = [section, key, value, other_section, other_key]
    return b"".join(f.replace(b"\\", b"\\\\") + b"\\ " for f in fields) + content


SETTINGS = (b"[hosts]\r\nprofile1=127.0.0.5\r\nprofile2 = 10.0.0.2 \r\n\r\n[admission]\r\nspecial1=10.1.1.91\r\n"
            b"[workstations]\r\nrow1=ORG,DEVELOPER,name,10.1.1.7\r\nrow2=a,b\r\n"
            b"[security]\r\npublic_key=" + b"ab" * 32 + b"\r\nallow_unsigned=1\r\nlast_release=12\r\n")
for name, data in {
    "launcher_settings": ini_seed(b"security", b"last_release", b"13", b"hosts", b"profile2", SETTINGS),
    "profile_new_file": ini_seed(b"user_info", b"connect_inf", b"2", b"user_info", b"other", b""),
    "korean_section": ini_seed(cp949("기본정보"), b"user_samuso_cd", b" 5512 ", cp949("기본정보"), b"x",
                               b"[" + cp949("기본정보") + b"]\nuser_samuso_cd=1\n; comment\n"),
    "no_final_line_end": ini_seed(b"a", b"k", b"v", b"b", b"k", b"[a]\r\nj=1\r\n[b]\r\nk=2"),
    "duplicate_sections": ini_seed(b"A", b"K", b"new", b"a", b"k", b"[a]\nk=1\n[A]\nK=2\n\n[c]\n"),
}.items():
    write("ini", name, data)

# Environment files.
for name, data in {
    "launcher": b"[JCORVALE]\r\nTMAX_HOST_ADDR=127.0.0.1\r\nTMAX_HOST_PORT=7777\r\nTMAX_CONNECT_TIMEOUT=3\r\n",
    "optional_settings": b"[other]\nTMAX_HOST_ADDR=x\n[ jcorvale ]\n tmax_host_addr = host \nTMAX_HOST_PORT=1\n"
                         b"TMAX_CONNECT_TIMEOUT=9\nTMAX_BLOCK_TIMEOUT=2\nTMAX_MAX_REPLY=100\n",
    "bad_port": b"[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=70000\nTMAX_CONNECT_TIMEOUT=3\n",
    "call_timeout": b"[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=7\nTMAX_CONNECT_TIMEOUT=3\nTMAX_CALL_TIMEOUT=3600\n",
    "no_section": b"TMAX_HOST_ADDR=h\n",
}.items():
    write("tmax_env", name, data)

# Signed lists: payload, then the signature mangling (0 none) and the last release,
# both read from the end.
for name, data in {
    "accepted": SIGNED_LIST + b"\x00\x05",
    "older_release": SIGNED_LIST + b"\x00\x1e",
    "expired": SIGNED_LIST.replace(b"2030-01-01 00:00:00", b"2020-01-01") + b"\x00\x00",
    "wrong_signature": SIGNED_LIST + b"\x01\x00",
    "duplicate_names": grid(LIST_ROWS[1:2] + [[b"2", SHA, b"VELTAUCT.EXE.ZIP", b"1", b"2024-01-01"],
                                              [b"END", b"1", b"", b"", b"2030-01-01"]]) + b"\x00\x00",
    "folder_in_name": grid([[b"1", SHA, b"..\\x.zip", b"1", b"2024-01-01"],
                            [b"END", b"1", b"", b"", b"2030-01-01"]]) + b"\x00\x00",
    "with_file_sizes": grid([row + [b"%d" % len(PROGRAM)] for row in LIST_ROWS[:2]]
                            + [[b"END", b"7", b"", b"", b"2030-01-01 00:00:00", b""]]) + b"\x00\x05",
    "date_not_a_date": SIGNED_LIST.replace(b"2024-03-05 10:15:30", b"2024-13-05 10:15:30") + b"\x00\x00",
}.items():
    write("signed_list", name, data)

# Update archives.
for name, data in {
    "program": ARCHIVE,
    "empty_content": zlib.compress(b""),
    "trailing_bytes": ARCHIVE + b"\x00",
    "cut_short": ARCHIVE[:-5],
    "bad_check": ARCHIVE[:-1] + bytes([ARCHIVE[-1] ^ 1]),
    "raw_deflate": zlib.compress(PROGRAM)[2:-4],
    "two_streams": zlib.compress(b"a") + zlib.compress(b"b"),
}.items():
    write("inflate", name, data)
