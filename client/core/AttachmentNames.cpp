/*
 * Reduces a user's file name to one plain name and builds the attachment names on the FTP site
 * from it. PlainFileName is the filter. IsPlainFileName checks that a name passes the filter
 * unchanged, and AttachmentRemotePath refuses any name that does not, so a stored name cannot add
 * folders to the attach path. Temporary upload names come from AttachmentTempName.
 */
#include "AttachmentNames.h"

#include <random>

std::string PlainFileName(const std::string& name) {
    const size_t cut = name.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    std::string plain;
    plain.reserve(last.size());
    for (const char c : last) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control characters are dropped and '*' and '?' become '_': "a/b\\c?.txt" gives "c_.txt".
        if (u < 0x20 || u == 0x7f) continue;
        plain += (c == '*' || c == '?') ? '_' : c;
    }
    const size_t first = plain.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    plain = plain.substr(first, plain.find_last_not_of(' ') - first + 1);
    // "." and ".." would name folders, so they count as nothing left.
    if (plain == "." || plain == "..") return std::string();
    return plain;
}

bool IsPlainFileName(const std::string& name) {
    // "" is excluded here because PlainFileName("") is also "".
    return !name.empty() && PlainFileName(name) == name;
}

std::string AttachmentRemoteName(int bugId, const std::string& fileName) {
    return std::to_string(bugId) + "_" + fileName;
}

std::string AttachmentRemotePath(const std::string& attachPath, int bugId, const std::string& fileName) {
    if (!IsPlainFileName(fileName)) return std::string();
    return AttachFolderFile(attachPath, AttachmentRemoteName(bugId, fileName));
}

std::string AttachFolderFile(const std::string& attachPath, const std::string& fileName) {
    std::string folder = attachPath;
    // Only one '/' is dropped: "dir//" gives "dir//name", and "" gives "/name".
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder + "/" + fileName;
}

std::string AttachmentTempName() {
    std::random_device source;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string name = ".zentry-part-";
    // 16 digits drawn from 0 to 15 give 64 random bits per name.
    for (int i = 0; i < 16; ++i) name += "0123456789abcdef"[digit(source)];
    return name;
}
