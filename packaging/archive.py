# SPDX-License-Identifier: MIT
"""Writes a release archive that depends on nothing but the files' names,
contents and executable bits: members sorted by name, owned by root,
modes 0755 or 0644, every time the given epoch (the commit's).

archive.py tar.gz|zip ARCHIVE FOLDER EPOCH
The archive holds FOLDER itself, named as it is, and everything in it."""

import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile


def entries(folder):
    """(path inside the archive, path on disk) of FOLDER and all below, sorted."""
    base = os.path.dirname(os.path.abspath(folder))
    found = []
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            found.append((os.path.relpath(path, base), path))
    found.append((os.path.basename(os.path.abspath(folder)), folder))
    return sorted(found)


def mode_of(path):
    st = os.lstat(path)
    if stat.S_ISLNK(st.st_mode):
        sys.exit(f"{path}: a symbolic link has no place in a release archive")
    return 0o755 if stat.S_ISDIR(st.st_mode) or st.st_mode & 0o100 else 0o644


def write_tar(archive, folder, epoch):
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for name, path in entries(folder):
            info = tar.gettarinfo(path, name)
            info.mode, info.mtime = mode_of(path), epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if info.isfile():
                with open(path, "rb") as f:
                    tar.addfile(info, f)
            else:
                tar.addfile(info)
    with open(archive, "wb") as out, gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=epoch) as gz:
        gz.write(data.getvalue())


def write_zip(archive, folder, epoch):
    date = time.gmtime(max(epoch, 315532800))[:6]  # zip times start in 1980
    with zipfile.ZipFile(archive, "w") as z:
        for name, path in entries(folder):
            is_dir = os.path.isdir(path)
            info = zipfile.ZipInfo(name + "/" if is_dir else name, date)
            info.create_system = 3  # Unix, so that the modes below are read
            info.external_attr = ((stat.S_IFDIR if is_dir else stat.S_IFREG) | mode_of(path)) << 16
            if is_dir:
                info.external_attr |= 0x10  # MS-DOS folder bit
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    z.writestr(info, f.read(), compresslevel=9)


def main():
    kind, archive, folder, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    {"tar.gz": write_tar, "zip": write_zip}[kind](archive, folder, epoch)


if __name__ == "__main__":
    main()
