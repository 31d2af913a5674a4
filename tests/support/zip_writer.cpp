// Zip archives made in the tests through libarchive's writer.
#include "support/zip_writer.h"

#include <archive.h>
#include <archive_entry.h>

static bool write_member(archive *a, const zip_member &member) {
    archive_entry *entry = archive_entry_new();
    bool folder = !member.name.empty() && member.name.back() == '/';
    archive_entry_set_pathname_utf8(entry, member.name.c_str());
    archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, folder ? 0755 : 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(member.bytes.size()));
    bool written = archive_write_header(a, entry) == ARCHIVE_OK;
    if (written && !member.bytes.empty())
        written = archive_write_data(a, member.bytes.data(), member.bytes.size()) ==
                  static_cast<la_ssize_t>(member.bytes.size());
    archive_entry_free(entry);
    return written;
}

bool write_zip(const std::string &path, const std::vector<zip_member> &members,
               const char *passphrase) {
    archive *a = archive_write_new();
    bool written = archive_write_set_format_zip(a) == ARCHIVE_OK;
    if (written && passphrase)
        written = archive_write_set_options(a, "zip:encryption=zipcrypt") == ARCHIVE_OK &&
                  archive_write_set_passphrase(a, passphrase) == ARCHIVE_OK;
    written = written && archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const zip_member &member : members)
        written = written && write_member(a, member);
    written = archive_write_close(a) == ARCHIVE_OK && written;
    archive_write_free(a);
    return written;
}
