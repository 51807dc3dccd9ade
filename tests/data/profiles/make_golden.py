#!/usr/bin/env python3
"""Writes golden.dvp: a profile with every field off its default, line by line as the profile
format lays it down (UTF-16LE, byte-order mark, CR LF). Independent of the C++ field table."""

K1, K2, K3 = 48271, 16807, 69621


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def veil(text):
    units = text.encode("utf-16-le")
    out = []
    for n in range(len(units) // 2):
        c = units[2 * n] | (units[2 * n + 1] << 8)
        i = n + 1
        off = wrap32((i + 1) * K1 * (i + 2) + (i + 3) * K2 + K3 + 4)
        out.append("%05d" % ((c + off) % 65535))
    return "".join(out)


b = lambda v: "1" if v else "0"
lines = ["Dorvan 6 Profile", "D:"]
lines += ["Search directories:", "2", "\\Daten\\*", "\\Über\\"]
lines += ["Exclude directories:", "1", "\\Daten\\Temp\\"]
lines += ["Compare files:", "2", "*.doc", "*.txt"]
lines += ["Enforce files:", "1", "*.ini"]
lines += ["Delete files:", "1", "*.bak"]
lines += ["Exclude files:", "1", "*.tmp"]
lines += [""]
lines += ["\\\\NAS\\Backup", "\\Sicherung\\"]
lines += ["", ""]
lines += ["6", "0", "BACKUP"]
lines += ["1", "1", "0", "0"]
lines += ["7", "2", "\\Daten"]
lines += ["0", "0", "1", "1", "1", "1", "1"]
lines += ["5", "30", "40000"]
lines += ["6", "2", "5", "1", "2"]
lines += ["1", "1", "4", "1", "5", "0", "75", "100", "0", "3", "0", "0", "5", "1", "1", "0", "1"]
lines += [""] * 14
for i in range(1, 5):
    lines += ["0", "0", "1", "P%d.wav" % i]
for i in range(1, 3):
    lines += ["0", "1", "E%da.wav" % i, "1", "0", "E%db.txt" % i]
for i in range(3, 6):
    lines += ["0", "1", "E%d.wav" % i]
lines += ["1", "1", "Notepad – Ärger", "1", "1", "1", "1", "2"]
lines += ["3", "cmd one", "*15", "cmd two"]
lines += ["2", "after.sh", "*0"]
lines += ["1", "1", "5", "0", "1", "1"]
lines += ["1", "1", "0", "1", "1", "35"]
lines += ["0"] + ["1"] * 8
for c in range(1, 7):
    lines += ["1", str(c)]
lines += ["0", "Arial", "11"]
lines += ["0", "C:\\Logs\\run.txt", "1", ""]
lines += ["1", "0", "1", "1", "1", "0", "1", "1", "0", "4"]
lines += ["viewer", "-x", "Ann", "ann@example.org", "Bob", "bob@example.org", "Cy", "cy@example.org"]
lines += ["", "", "Run log", "smtp.example.org", "0", "", "", ""]
lines += ["2", str(wrap32(0x800001E0)), str(0x7F000000 | 600)]
lines += ["Dorvan 6.1 Extra Data", ""]
lines += ["Dorvan 6.2 Extra Data", "2", "", "0", "100", "1", "1", "1", "3", "1"]
lines += ["Dorvan 6.3 Extra Data", "", "1"] + [""] * 13
lines += ["Dorvan 6.4 Extra Data", "srcuser", veil("Geheim€1"), "destuser", veil("pässword"), "ALT"]
lines += ["1", "", "1", ""]
lines += ["my hint", "1", veil("key text"), "K:\\key.bin"]
lines += ["1", "0", "1", "20", "2", "0", ""]
lines += ["Dorvan 6.5 Extra Data", "", ""]
lines += ["Dorvan 6.6 Extra Data", "60"]
lines += ["Dorvan 6.7 Extra Data", "1", "C:\\test.bin", "", "mailer", veil("mailpw"), ""]
lines += ["Dorvan 6.7a Extra Data", "", "1", "10", "1", "500", "3", "0123 4567 89AB CDEF", "1"]
lines += ["Dorvan 6.8 Extra Data", "1", "587", "", "", "1"]
lines += ["Dorvan 7.0 Extra Data", "0", "2", "7", "client-id", "client-secret"]

with open("golden.dvp", "wb") as f:
    f.write(b"\xff\xfe" + "".join(l + "\r\n" for l in lines).encode("utf-16-le"))
print(len(lines), "lines")
