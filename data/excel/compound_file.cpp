/*
 * Reads OLE2 compound files, from disk or from memory, through one small source interface.
 * Mounting decodes the FAT, the mini FAT, the directory and its tree, and last the mini stream, in
 * that order because each step uses what an earlier one has filled in. Afterwards find walks the
 * linked entries by path, and a stream is either read whole by open_stream or piece by piece
 * through a reader. Both ways first check the chain of blocks with prepare_chain and then copy
 * with read_part. Failures come back as ole_error codes.
 */
#include "data/excel/compound_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/io/binary_rw.h"

namespace {

constexpr std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t header_size = 512;
// These numbers start at 0x4C and fill the header to its end: 76 + 4 * 109 = 512.
constexpr std::uint32_t header_fat_entries = 109;
constexpr std::uint32_t end_of_chain = 0xFFFFFFFEu;
constexpr std::uint32_t first_special = 0xFFFFFFFAu;  // this and above name no sector
constexpr std::uint32_t entry_size = 128;
// The name field has 64 bytes, 32 units of which the last is kept for the terminating 0.
constexpr std::uint32_t max_name_units = 31;

}  // namespace

// ---------------------------------------------------------------- sources

class ole_fs::source {
public:
    // Virtual because mount_source takes the derived sources over through a unique_ptr to this
    // base.
    virtual ~source() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly n bytes from the offset, or false.
    virtual bool read_at(std::uint64_t offset, void* to, std::size_t n) const = 0;
};

namespace {

class file_source final : public ole_fs::source {
public:
    bool open(const char* name) { return file_.open(name); }
    std::uint64_t size() const override { return file_.size(); }
    bool read_at(std::uint64_t offset, void* to, std::size_t n) const override {
        // Compared by subtraction, since offset + n could wrap around for a damaged offset.
        if (offset > file_.size() || n > file_.size() - offset) return false;
        // The seek is left out when the file already stands at the offset, as it does when reads
        // follow one another.
        if (file_.position() != offset && !file_.seek(offset)) return false;
        return file_.read(to, n) == n && !file_.failed();
    }

private:
    // Mutable because reading moves the file position although read_at is const. Users of one
    // mounted file therefore share that position.
    mutable kel_file_source file_;
};

class memory_source final : public ole_fs::source {
public:
    // Keeps just a view of the bytes: the caller's image has to outlive the ole_fs mounted on it
    // and its readers.
    explicit memory_source(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read_at(std::uint64_t offset, void* to, std::size_t n) const override {
        if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
        // An empty span may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (n) std::memcpy(to, bytes_.data() + offset, n);
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace

// ---------------------------------------------------------------- streams

std::size_t ole_stream::read(void* destination, std::size_t count) {
    // position_ never passes the size, so this cannot wrap. Near the end the read is shortened: at
    // 90 of 100 bytes a request for 64 gives 10, and the next one 0.
    const std::size_t left = bytes_.size() - position_;
    const std::size_t n = std::min(count, left);
    if (n) std::memcpy(destination, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

// Compares unit by unit, with case mattering. The cast keeps bytes above 127 from turning
// negative, so they match the characters 128 to 255; a name with higher characters matches no
// text.
bool ole_entry::name_equals(std::string_view text) const {
    if (text.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] != static_cast<unsigned char>(text[i])) return false;
    return true;
}

// ---------------------------------------------------------------- mounting

ole_fs::~ole_fs() = default;

std::unique_ptr<ole_fs> ole_fs::mount(const char* native_path, ole_error& code) {
    code = ole_error::none;
    // Running out of memory anywhere in the decoding arrives here as an exception and leaves as a
    // code.
    try {
        auto file = std::make_unique<file_source>();
        if (!native_path || !file->open(native_path)) {
            code = ole_error::cannot_open;
            return nullptr;
        }
        return mount_source(std::move(file), code);
    } catch (const std::bad_alloc&) {
        code = ole_error::memory;
        return nullptr;
    }
}

std::unique_ptr<ole_fs> ole_fs::mount_bytes(std::span<const std::uint8_t> image, ole_error& code) {
    code = ole_error::none;
    try {
        return mount_source(std::make_unique<memory_source>(image), code);
    } catch (const std::bad_alloc&) {
        code = ole_error::memory;
        return nullptr;
    }
}

std::unique_ptr<ole_fs> ole_fs::mount_source(std::unique_ptr<source> from, ole_error& code) {
    std::unique_ptr<ole_fs> fs(new ole_fs);
    fs->source_ = std::move(from);
    code = fs->decode();
    // On failure the half-decoded object is freed together with its source, so a caller gets
    // either a fully mounted file or null.
    if (code != ole_error::none) return nullptr;
    return fs;
}

ole_error ole_fs::decode() {
    std::uint8_t header[header_size];
    // The signature is read on its own first: a file too short for it, or with other bytes, is
    // not_ole2, while one that has it but ends before 512 bytes is a bad header.
    if (!source_->read_at(0, header, 8) || std::memcmp(header, signature, 8) != 0) return ole_error::not_ole2;
    if (!source_->read_at(0, header, header_size)) return ole_error::bad_header;
    // Version 3 files have 512-byte sectors, version 4 files 4096-byte ones.
    const std::uint16_t shift = xls_get_u16(header + 0x1E);
    if (shift != 9 && shift != 12) return ole_error::not_ole2;
    // Has to be set before read_fat, which already reads whole sectors.
    sector_size_ = 1u << shift;

    if (ole_error e = read_fat(header); e != ole_error::none) return e;

    // The mini FAT: its sectors in chain order (none when the chain is empty).
    std::vector<std::uint32_t> chain;
    // The limit 0 follows the chain to its end, because its length is not known beforehand.
    if (ole_error e = follow_chain(fat_, xls_get_u32(header + 0x3C), 0, chain); e != ole_error::none) return e;
    const std::uint32_t per_sector = sector_size_ / 4;
    // A sector of 512 bytes holds 128 numbers, so a chain of two sectors describes 256 mini
    // sectors.
    mini_fat_.resize(chain.size() * per_sector);
    std::vector<std::uint8_t> block(sector_size_);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (read_sector(chain[i], 0, sector_size_, block.data()) != ole_error::none) return ole_error::bad_header;
        for (std::uint32_t k = 0; k < per_sector; ++k) mini_fat_[i * per_sector + k] = xls_get_u32(&block[4 * k]);
    }

    if (ole_error e = read_directory(xls_get_u32(header + 0x30)); e != ole_error::none) return e;
    if (ole_error e = link_tree(); e != ole_error::none) return e;

    // The mini stream is the root's stream, in big sectors.
    if (!mini_fat_.empty()) {
        // link_tree has made sure that entry 0 exists and is the root.
        const ole_entry& r = entries_[0];
        // Read as big sectors however small it is, unlike other streams. It has to be in place
        // before a mini stream is opened, as prepare_chain measures mini blocks against its size.
        if (ole_error e = read_chain(r.start, r.size, false, mini_stream_); e != ole_error::none)
            return e == ole_error::memory ? e : ole_error::bad_header;
    }
    return ole_error::none;
}

ole_error ole_fs::read_fat(const std::uint8_t* header) {
    const std::uint64_t file_sectors = source_->size() / sector_size_;
    const std::uint32_t fat_count = xls_get_u32(header + 0x2C);
    const std::uint32_t difat_count = xls_get_u32(header + 0x48);
    // Every FAT and DIFAT sector is a sector of the file.
    if (fat_count > file_sectors || difat_count > file_sectors) return ole_error::bad_header;

    std::vector<std::uint32_t> fat_sectors;
    // Reserving is bounded by the check above: a damaged count cannot exceed the number of sectors
    // in the file.
    fat_sectors.reserve(fat_count);
    for (std::uint32_t i = 0; i < std::min(fat_count, header_fat_entries); ++i)
        fat_sectors.push_back(xls_get_u32(header + 0x4C + 4 * i));

    // The DIFAT chain lists the FAT sectors past the first 109, each of its
    // sectors ending with the number of the next one. It is followed for at
    // most its declared count of sectors, and only until the FAT is whole:
    // numbers beyond the FAT's declared size are ignored.
    std::vector<std::uint8_t> block(sector_size_);
    // One number less than fits in the sector, the last being the link: 127 for sectors of 512
    // bytes. A FAT of 300 sectors then takes 109 numbers from the header, 127 from the first DIFAT
    // sector and 64 from the second.
    const std::uint32_t per_difat = sector_size_ / 4 - 1;
    std::uint32_t next = xls_get_u32(header + 0x44);
    for (std::uint32_t d = 0; d < difat_count && fat_sectors.size() < fat_count; ++d) {
        // A special number ends the list early without an error; the FAT is then made of the
        // sectors found so far.
        if (next >= first_special) break;
        if (read_sector(next, 0, sector_size_, block.data()) != ole_error::none) return ole_error::bad_header;
        for (std::uint32_t k = 0; k < per_difat && fat_sectors.size() < fat_count; ++k) {
            const std::uint32_t s = xls_get_u32(&block[4 * k]);
            if (s >= first_special) break;
            fat_sectors.push_back(s);
        }
        next = xls_get_u32(&block[sector_size_ - 4]);
    }

    const std::uint32_t per_sector = sector_size_ / 4;
    // The tables are joined in the order listed, so that fat_[s] is the number of the sector
    // following s.
    fat_.resize(fat_sectors.size() * per_sector);
    for (std::size_t i = 0; i < fat_sectors.size(); ++i) {
        // The numbers taken from the header have not been checked yet; one that points past the
        // file fails here.
        if (read_sector(fat_sectors[i], 0, sector_size_, block.data()) != ole_error::none) return ole_error::bad_header;
        for (std::uint32_t k = 0; k < per_sector; ++k) fat_[i * per_sector + k] = xls_get_u32(&block[4 * k]);
    }
    return ole_error::none;
}

// Collects the block numbers from start on, table[s] naming the successor of s: with the table {2,
// end, 1} and start 0 the chain is 0, 2, 1. A limit other than 0 stops after that many blocks
// without looking at the link that follows.
ole_error ole_fs::follow_chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t limit,
                               std::vector<std::uint32_t>& chain) const {
    chain.clear();
    // Marking the blocks bounds the walk by the table's size, even when damaged links form a ring.
    std::vector<bool> seen(table.size());
    for (std::uint32_t s = start; s != end_of_chain; s = table[s]) {
        if (limit && chain.size() == limit) break;
        // A free or special number, a sector outside the table, or one
        // reached before (a loop) ends the chain in error.
        if (s >= table.size() || seen[s]) return ole_error::bad_header;
        seen[s] = true;
        chain.push_back(s);
    }
    return ole_error::none;
}

ole_error ole_fs::read_sector(std::uint32_t sector, std::uint32_t offset, std::uint32_t count, std::uint8_t* to) const {
    // The header takes the place of one whole sector, so sector 0 starts one sector into the file
    // and, with 512 bytes, sector 3 at 2048. The sum is made in 64 bits, as a large sector number
    // would overflow 32.
    const std::uint64_t at = (std::uint64_t(sector) + 1) * sector_size_ + offset;
    return source_->read_at(at, to, count) ? ole_error::none : ole_error::short_read;
}

ole_error ole_fs::prepare_chain(std::uint32_t start, std::uint64_t size, bool mini,
                                std::vector<std::uint32_t>& chain) const {
    chain.clear();
    // An empty stream has no blocks, and its start number is not looked at.
    if (size == 0) return ole_error::none;
    const std::uint32_t block = mini ? mini_sector_size_ : sector_size_;
    const std::vector<std::uint32_t>& table = mini ? mini_fat_ : fat_;
    // Rounded up: 1000 bytes need two sectors of 512.
    const std::uint64_t needed = (size + block - 1) / block;
    if (ole_error e = follow_chain(table, start, needed, chain); e != ole_error::none) return e;
    // The chain ended before it covered the stated size.
    if (chain.size() < needed) return ole_error::short_read;
    // Every block must lie in its container before anything is allocated,
    // so that a damaged size cannot ask for more than the file holds.
    const std::uint64_t container = mini ? mini_stream_.size() : source_->size();
    for (std::uint32_t s : chain) {
        const std::uint64_t at = mini ? std::uint64_t(s) * block : (std::uint64_t(s) + 1) * block;
        // Checks just where a block starts. The last sector of a file may be cut off, which does
        // no harm if the stream ends before the cut; read_part finds out whether the bytes wanted
        // are there.
        if (at >= container) return mini ? ole_error::bad_header : ole_error::short_read;
    }
    return ole_error::none;
}

// Copies count bytes of the stream from the position from, clipped at size. The chain must come
// from prepare_chain for the same size and kind, as its numbers are used here without a bounds
// check of i.
ole_error ole_fs::read_part(const std::vector<std::uint32_t>& chain, bool mini, std::uint64_t size, std::uint64_t from,
                            std::uint64_t count, std::uint8_t* to) const {
    const std::uint32_t block = mini ? mini_sector_size_ : sector_size_;
    std::uint64_t at = from;
    const std::uint64_t end = std::min(from + count, size);
    while (at < end) {
        std::size_t i = static_cast<std::size_t>(at / block);
        const std::uint64_t skip = at % block;
        // Runs of consecutive sectors are read at once.
        std::size_t j = i + 1;
        // The run grows while the sectors are neighbours and do not yet cover the request. With
        // sectors of 512, the chain 5, 6, 7, 9 and 1900 bytes wanted from 100, the first read
        // takes 1436 bytes from sectors 5 to 7 and the second 464 from sector 9. Mini blocks are
        // copied from memory one at a time, where joining them would save no file access.
        if (!mini)
            while (j < chain.size() && chain[j] == chain[j - 1] + 1 && std::uint64_t(j - i) * block < end - at + skip)
                ++j;
        const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(j - i) * block - skip, end - at);
        if (mini) {
            const std::uint64_t offset = std::uint64_t(chain[i]) * block + skip;
            // Needed because prepare_chain has compared only the start of a mini block with the
            // stream's size.
            if (offset + n > mini_stream_.size()) return ole_error::short_read;
            std::memcpy(to, mini_stream_.data() + offset, n);
        } else if (!source_->read_at((std::uint64_t(chain[i]) + 1) * block + skip, to, n)) {
            return ole_error::short_read;
        }
        to += n;
        at += n;
    }
    return ole_error::none;
}

ole_error ole_fs::read_chain(std::uint32_t start, std::uint64_t size, bool mini, xls_big_block& out) const {
    // Frees what the caller's block held before a new one is allocated, so the two never take up
    // memory together.
    out = xls_big_block();
    std::vector<std::uint32_t> chain;
    if (ole_error e = prepare_chain(start, size, mini, chain); e != ole_error::none) return e;
    if (size == 0) return ole_error::none;
    out = xls_big_block(size);
    return read_part(chain, mini, size, 0, size, out.data());
}

std::unique_ptr<ole_stream_reader> ole_fs::open_reader(const ole_entry& entry, ole_error& code) const {
    code = ole_error::none;
    if (entry.type != ole_entry_type::stream) {
        code = ole_error::not_stream;
        return nullptr;
    }
    try {
        std::unique_ptr<ole_stream_reader> reader(new ole_stream_reader(*this, entry));
        // The chain is worked out once, here; the reader then fetches bytes on demand.
        code = prepare_chain(entry.start, entry.size, reader->mini_, reader->chain_);
        if (code != ole_error::none) return nullptr;
        return reader;
    } catch (const std::bad_alloc&) {
        code = ole_error::memory;
        return nullptr;
    }
}

// The reader refers to the ole_fs, which must outlive it. A size below the cutoff means that the
// stream lives in the mini stream, so start counts mini sectors.
ole_stream_reader::ole_stream_reader(const ole_fs& fs, const ole_entry& entry)
    : fs_(fs), size_(entry.size), mini_(entry.size < fs.mini_cutoff_) {}

bool ole_stream_reader::read(std::uint8_t* to, std::size_t count, ole_error& code) {
    code = ole_error::none;
    // All or nothing, unlike ole_stream::read: with 10 bytes left a request for 20 fails, and the
    // position stays where it was. It also stays after a failed read, so the same bytes can be
    // asked for again.
    if (count > size_ - position_) {
        code = ole_error::end_of_stream;
        return false;
    }
    code = fs_.read_part(chain_, mini_, size_, position_, count, to);
    if (code != ole_error::none) return false;
    position_ += count;
    return true;
}

ole_error ole_fs::read_directory(std::uint32_t first_sector) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> chain;
    if (ole_error e = follow_chain(fat_, first_sector, 0, chain); e != ole_error::none) return e;
    // Without a directory there is not even a root entry.
    if (chain.empty()) return ole_error::not_ole2;
    bytes.resize(chain.size() * std::size_t(sector_size_));
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (read_sector(chain[i], 0, sector_size_, bytes.data() + i * sector_size_) != ole_error::none)
            return ole_error::bad_header;

    // Four entries to a sector of 512 bytes, 32 to one of 4096. An entry's index is the number by
    // which the links name it.
    const std::size_t count = bytes.size() / entry_size;
    entries_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = bytes.data() + i * entry_size;
        ole_entry& e = entries_[i];
        e.number = static_cast<std::uint32_t>(i);
        // The stored length counts the terminating 0; names have at most
        // 31 characters whatever the length says.
        const std::uint32_t units = std::min<std::uint32_t>(xls_get_u16(p + 64) / 2, max_name_units + 1);
        for (std::uint32_t k = 0; k < units && k < max_name_units; ++k) {
            const char16_t c = xls_get_u16(p + 2 * k);
            if (c == 0) break;
            e.name.push_back(c);
        }
        const std::uint8_t type = p[66];
        // Storage, stream and root are 1, 2 and 5. Other values become empty, which link_tree
        // refuses if a link leads to such an entry.
        e.type = (type == 1 || type == 2 || type == 5) ? static_cast<ole_entry_type>(type) : ole_entry_type::empty;
        e.left = xls_get_u32(p + 68);
        e.right = xls_get_u32(p + 72);
        e.child = xls_get_u32(p + 76);
        // The creation and the modification time, each as a low and a high half.
        for (int k = 0; k < 4; ++k) e.times[k] = xls_get_u32(p + 100 + 4 * k);
        e.start = xls_get_u32(p + 116);
        // Version 3 files keep a 32-bit size (the high half may be garbage).
        e.size = xls_get_u32(p + 120);
        if (sector_size_ == 4096) e.size |= std::uint64_t(xls_get_u32(p + 124)) << 32;
        // These two links are not in the file's entry; link_tree fills them in.
        e.first_child = ole_no_entry;
        e.next = ole_no_entry;
    }
    return ole_error::none;
}

ole_error ole_fs::link_tree() {
    if (entries_.empty() || entries_[0].type != ole_entry_type::root) return ole_error::not_ole2;
    const std::size_t n = entries_.size();
    std::vector<bool> reached(n);
    reached[0] = true;
    // Storages whose children are still to be walked. The order in which they are taken does not
    // affect the result.
    std::vector<std::uint32_t> storages{0};
    std::vector<std::uint32_t> path;
    std::vector<std::uint32_t> order;
    // Each storage's children form a binary tree through their left and
    // right links; walked in order (without recursion), they become the
    // list first_child, next, next ... in name order.
    while (!storages.empty()) {
        const std::uint32_t parent = storages.back();
        storages.pop_back();
        order.clear();
        path.clear();
        std::uint32_t at = entries_[parent].child;
        while (at != ole_no_entry || !path.empty()) {
            while (at != ole_no_entry) {
                // Refuses a number outside the directory, an entry reached twice, and one that is
                // empty or nameless. As an entry is entered at most once, the walk ends even on
                // links that form a ring.
                if (at >= n || reached[at] || entries_[at].type == ole_entry_type::empty || entries_[at].name.empty())
                    return ole_error::not_ole2;
                reached[at] = true;
                path.push_back(at);
                at = entries_[at].left;
            }
            // The left side is finished, so this entry comes next, and then its right side. A
            // child 2 with left 1 and right 3 gives the order 1, 2, 3: first_child is 1, and next
            // leads from 1 to 2 to 3.
            at = path.back();
            path.pop_back();
            order.push_back(at);
            at = entries_[at].right;
        }
        // One deeper than the parent, held at 0xFFFF instead of wrapping to 0.
        const std::uint16_t level =
            entries_[parent].level == 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(entries_[parent].level + 1);
        entries_[parent].first_child = order.empty() ? ole_no_entry : order.front();
        for (std::size_t i = 0; i < order.size(); ++i) {
            ole_entry& e = entries_[order[i]];
            e.level = level;
            e.next = i + 1 < order.size() ? order[i + 1] : ole_no_entry;
            if (e.is_storage()) storages.push_back(order[i]);
        }
    }
    return ole_error::none;
}

// ---------------------------------------------------------------- finding and reading

const ole_entry* ole_fs::find(std::string_view path, ole_error& code) const {
    code = ole_error::none;
    if (path.empty() || path[0] != '/') {
        code = ole_error::bad_name;
        return nullptr;
    }
    std::uint32_t storage = 0;
    std::size_t from = 1;
    for (;;) {
        const std::size_t slash = path.find('/', from);
        const std::string_view component =
            path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
        // Reached for the path "/" alone, which names the root.
        if (slash == std::string_view::npos && component.empty()) return &entries_[storage];
        std::uint32_t found = ole_no_entry;
        for (std::uint32_t c = entries_[storage].first_child; c != ole_no_entry; c = entries_[c].next) {
            if (entries_[c].name_equals(component)) {
                found = c;
                break;
            }
        }
        if (found == ole_no_entry) {
            code = ole_error::not_found;
            return nullptr;
        }
        if (slash == std::string_view::npos) return &entries_[found];
        // Tested before the trailing slash is accepted, so "/Dir/" names a storage but "/Book/"
        // fails when Book is a stream.
        if (!entries_[found].is_storage()) {
            code = ole_error::not_substorage;
            return nullptr;
        }
        if (slash + 1 == path.size()) return &entries_[found];
        storage = found;
        from = slash + 1;
    }
}

bool ole_fs::locate(std::string_view path, const std::function<void(const ole_entry&)>& action, ole_error& code) const {
    const ole_entry* entry = find(path, code);
    if (!entry) return false;
    // The action may be left empty, which makes the call a plain test of whether the path exists.
    if (action) action(*entry);
    return true;
}

std::unique_ptr<ole_stream> ole_fs::open_stream(const ole_entry& entry, ole_error& code) const {
    code = ole_error::none;
    if (entry.type != ole_entry_type::stream) {
        code = ole_error::not_stream;
        return nullptr;
    }
    try {
        xls_big_block bytes;
        // Reads the whole stream now; the result owns its bytes and no longer needs the source.
        code = read_chain(entry.start, entry.size, entry.size < mini_cutoff_, bytes);
        if (code != ole_error::none) return nullptr;
        return std::make_unique<ole_stream>(std::move(bytes));
    } catch (const std::bad_alloc&) {
        code = ole_error::memory;
        return nullptr;
    } catch (const std::length_error&) {
        // A size beyond what a container can hold is reported as lack of memory too.
        code = ole_error::memory;
        return nullptr;
    }
}

// ---------------------------------------------------------------- diagnostics

std::string ole_error_text(ole_error code) {
    switch (code) {
        case ole_error::memory:
            return std::string("cole: ") + std::strerror(ENOMEM) + "\n";
        case ole_error::close_failed:
        case ole_error::read_failed:
        case ole_error::remove_failed:
        case ole_error::temporary_file:
        case ole_error::seek_failed:
        case ole_error::write_failed:
            // Takes errno as it stands at this call, so the text has to be asked for before other
            // calls change it. With errno 0 it falls back to a general input/output error.
            return std::string("cole: ") + std::strerror(errno ? errno : EIO) + "\n";
        case ole_error::cannot_open:
            return "cole - Cannot open the file\n";
        case ole_error::short_read:
            return "cole - Short read length returned...the file is probably corrupted\n";
        case ole_error::not_ole2:
            return "cole - The file is not a OLE2 file\n";
        case ole_error::bad_header:
            return "cole - The file has a short OLE2 header or it is not really an OLE2 file.\n";
        case ole_error::not_storage:
            return "cole - The OLE2 entry is not a substorage object\n";
        case ole_error::not_stream:
            return "cole - The substorage object is not valid\n";
        case ole_error::not_found:
            return "cole - OLE2 object not found\n";
        case ole_error::end_of_stream:
            return "cole - End of stream object has been reached\n";
        case ole_error::not_substorage:
            return "cole - The OLE2 object searched for is not a substorage object\n";
        case ole_error::bad_name:
            return "cole - Illegal OLE object name\n";
        case ole_error::not_a_stream:
            return "cole - The OLE2 object is not a stream\n";
        case ole_error::bad_seek_offset:
            return "cole - The seek offset is an illegal value\n";
        case ole_error::bad_seek_flag:
            return "cole - The Seek Flag is not valid\n";
        case ole_error::unknown:
            return "cole - An unknown error ocurred in the cole libary (might be a bug)\n";
        default: {
            char line[128];
            std::snprintf(line, sizeof line,
                          "cole - An unknown error %d ocurred in the cole libabry (might be a bug)\n",
                          static_cast<int>(code));
            // Copied into the returned string, so the local buffer may go out of scope.
            return line;
        }
    }
}

void ole_print_error(const char* prefix, ole_error code) {
    // Made before anything is written, since writing the prefix could change errno. The text
    // brings its own line end.
    const std::string line = ole_error_text(code);
    if (prefix) std::fprintf(stderr, "%s: ", prefix);
    std::fputs(line.c_str(), stderr);
}
