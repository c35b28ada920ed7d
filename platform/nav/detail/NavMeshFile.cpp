/*
 * Stores the finished tiles of one nav mesh as a single binary file and takes them back when the
 * file was made from the same input. The writer puts down a head, the key with its length, the
 * tile count, each tile's polygon count, size and bytes, and last a checksum of all before it. The
 * reader follows the same order, so a change to one side needs the other changed and Version
 * raised. Its checks go from the whole to the parts, later ones relying on earlier ones, and a
 * single bad tile rejects the file.
 */
#include "platform/nav/detail/NavMeshFile.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace egress::nav::detail {

namespace {

constexpr char Magic[8] = {'e', 'g', 'r', 'e', 's', 's', 'n', 'v'};
// Raised whenever the layout of the file or of what the builder writes into a tile changes.
constexpr uint32_t Version = 1;
// Written in the machine's own byte order: a machine of the other order reads 0x04030201 here and
// takes the file as stale.
constexpr uint32_t ByteOrder = 0x01020304;
constexpr size_t HeadSize = sizeof(Magic) + 2 * sizeof(uint32_t);
constexpr uintmax_t MaxFileSize = uintmax_t{1} << 30;

// 64-bit FNV-1a, with the product wrapping modulo 2^64. File names and checksums both come from
// it, so after a change here files already written are no longer found.
uint64_t Fnv1a(const unsigned char* bytes, size_t size) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i)
    hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

uint64_t Fnv1a(const std::string& text) {
  return Fnv1a(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

template <class T>
void Put(std::string& out, const T& value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// Reads from a buffer whose every read is checked against its end.
class Reader {
 public:
  // Needs at <= end: the bounds tests subtract the two as unsigned values, and a negative
  // difference would come out huge.
  Reader(const std::string& bytes, size_t at, size_t end) : bytes_(bytes), at_(at), end_(end) {}
  template <class T>
  bool Get(T& value) {
    if (end_ - at_ < sizeof(T)) return false;
    std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  bool Take(size_t size, const char*& where) {
    // The size is compared with the bytes left, not added to at_, so a huge size from the file
    // cannot wrap round and pass. `where` points into the buffer and lasts as long as that string.
    if (end_ - at_ < size) return false;
    where = bytes_.data() + at_;
    at_ += size;
    return true;
  }
  bool AtEnd() const { return at_ == end_; }

 private:
  const std::string& bytes_;
  size_t at_, end_;
};

NavFileRead Corrupt(std::string why) {
  return {NavFileOutcome::Corrupt, nullptr, std::move(why)};
}

bool ReadWhole(const std::filesystem::path& file, std::string& bytes, std::string& why) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  if (size > MaxFileSize) {
    why = std::to_string(size) + " bytes is more than any nav mesh";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    why = "could not be read";
    return false;
  }
  return true;
}

}  // namespace

std::string NavMeshFileName(const std::string& key) {
  char name[32];
  // Sixteen hex digits and ".nav" take 21 bytes with the terminator. Two keys may hash alike and
  // share a name; the key stored inside the file tells them apart on reading.
  std::snprintf(name, sizeof(name), "%016llx.nav", static_cast<unsigned long long>(Fnv1a(key)));
  return name;
}

NavFileRead ReadNavMeshFile(const std::filesystem::path& file, const std::string& key) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  std::string bytes, why;
  if (!ReadWhole(file, bytes, why)) return Corrupt(why);
  // Room for the head (16 bytes) and the checksum (8) without overlap, so the two Get calls on the
  // head cannot fail.
  if (bytes.size() < HeadSize + sizeof(uint64_t))
    return Corrupt("only " + std::to_string(bytes.size()) + " bytes long");
  if (std::memcmp(bytes.data(), Magic, sizeof(Magic)) != 0) return Corrupt("not a nav mesh file");
  Reader head(bytes, sizeof(Magic), HeadSize);
  uint32_t version = 0, order = 0;
  head.Get(version);
  head.Get(order);
  // Tested before the checksum, so a file of another layout is reported as stale, not corrupt.
  if (version != Version || order != ByteOrder)
    return {NavFileOutcome::Stale, nullptr,
            "written by another version (" + std::to_string(version) + ", this one reads " +
                std::to_string(Version) + ")"};
  const size_t body = bytes.size() - sizeof(uint64_t);
  uint64_t stored = 0;
  std::memcpy(&stored, bytes.data() + body, sizeof(stored));
  if (Fnv1a(reinterpret_cast<const unsigned char*>(bytes.data()), body) != stored)
    return Corrupt("the checksum does not match its content");

  Reader in(bytes, HeadSize, body);
  uint64_t keySize = 0;
  const char* keyBytes = nullptr;
  if (!in.Get(keySize) || !in.Take(keySize, keyBytes)) return Corrupt("its input is cut short");
  // Comparing the lengths first keeps memcmp within both keys.
  if (keySize != key.size() || std::memcmp(keyBytes, key.data(), key.size()) != 0)
    return {NavFileOutcome::Stale, nullptr, "made from other geometry or settings"};
  uint32_t count = 0;
  if (!in.Get(count)) return Corrupt("the tile count is missing");
  auto tiles = std::make_shared<NavTileCache::Tiles>();
  // Nothing is reserved from count, so a wrong one costs no memory: the loop stops at the first
  // tile that is cut short.
  for (uint32_t i = 0; i < count; ++i) {
    int32_t polygons = 0;
    uint32_t size = 0;
    const char* data = nullptr;
    if (!in.Get(polygons) || !in.Get(size) || !in.Take(size, data))
      return Corrupt("tile " + std::to_string(i) + " of " + std::to_string(count) +
                     " is cut short");
    NavTileCache::Tile tile{std::vector<unsigned char>(data, data + size), polygons};
    if (std::string bad = CheckTileData(tile); !bad.empty())
      return Corrupt("tile " + std::to_string(i) + ": " + bad);
    tiles->push_back(std::move(tile));
  }
  if (!in.AtEnd()) return Corrupt("bytes follow the last tile");
  return {NavFileOutcome::Loaded, std::move(tiles), {}};
}

bool WriteNavMeshFile(const std::filesystem::path& file, const std::string& key,
                      const NavTileCache::Tiles& tiles, std::string& error) {
  std::string out(Magic, sizeof(Magic));
  Put(out, Version);
  Put(out, ByteOrder);
  Put(out, static_cast<uint64_t>(key.size()));
  out += key;
  Put(out, static_cast<uint32_t>(tiles.size()));
  for (const NavTileCache::Tile& tile : tiles) {
    Put(out, static_cast<int32_t>(tile.polygons));
    Put(out, static_cast<uint32_t>(tile.data.size()));
    out.append(reinterpret_cast<const char*>(tile.data.data()), tile.data.size());
  }
  // The hash is worked out before Put appends it, so it covers the bytes up to here and not
  // itself, like `body` in the reader.
  Put(out, Fnv1a(reinterpret_cast<const unsigned char*>(out.data()), out.size()));

  std::filesystem::path temporary = file;
  temporary += ".part";
  {
    // The inner block closes the stream, and so flushes it, before the rename below.
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!stream.good()) {
      error = "could not write " + temporary.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    // Put together before remove() overwrites ec with its own result.
    error = "could not write " + file.string() + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

namespace {

// The size of a tile's data as its header's counts lay it out.
long TileSize(const dtMeshHeader& h) {
  // The product is an int, so the counts must have passed CheckTileData's limit first: 2^22
  // polygons of 32 bytes make 2^27, which fits.
  auto part = [](size_t unit, int count) {
    return static_cast<long>(dtAlign4(static_cast<int>(unit) * count));
  };
  return part(sizeof(dtMeshHeader), 1) + part(sizeof(float) * 3, h.vertCount) +
         part(sizeof(dtPoly), h.polyCount) + part(sizeof(dtLink), h.maxLinkCount) +
         part(sizeof(dtPolyDetail), h.detailMeshCount) +
         part(sizeof(float) * 3, h.detailVertCount) + part(4, h.detailTriCount) +
         part(sizeof(dtBVNode), h.bvNodeCount) +
         part(sizeof(dtOffMeshConnection), h.offMeshConCount);
}

// Expects counts in range and data as long as they say, which CheckTileData has established by
// then; the arrays are read by those counts alone.
std::string CheckPolygons(const dtMeshHeader& h, const dtPoly* polys, const dtPolyDetail* details,
                          const unsigned char* tris) {
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& p = polys[i];
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON)
      return "polygon " + std::to_string(i) + " has " + std::to_string(p.vertCount) + " corners";
    for (int v = 0; v < p.vertCount; ++v) {
      unsigned short nei = p.neis[v];
      // Neighbours are stored as index + 1, with 0 for none, so in a tile of 5 polygons the value
      // 5 is valid and names polygon 4. With DT_EXT_LINK set the value stands for a side of the
      // tile and is no index.
      if (p.verts[v] >= h.vertCount || (!(nei & DT_EXT_LINK) && nei > h.polyCount))
        return "polygon " + std::to_string(i) + " points past the tile";
    }
    const dtPolyDetail& d = details[i];
    if (static_cast<long>(d.vertBase) + d.vertCount > h.detailVertCount ||
        static_cast<long>(d.triBase) + d.triCount > h.detailTriCount)
      return "the detail of polygon " + std::to_string(i) + " points past the tile";
    // A detail triangle takes four bytes: three corners and a flag byte. Corners below p.vertCount
    // are the polygon's own, the rest count on into its detail vertices: with 4 corners and 2
    // detail vertices, 0 to 5 are valid.
    for (int t = 0; t < d.triCount; ++t)
      for (int k = 0; k < 3; ++k)
        if (tris[(d.triBase + static_cast<unsigned>(t)) * 4 + k] >= p.vertCount + d.vertCount)
          return "the detail of polygon " + std::to_string(i) + " points past its corners";
  }
  return {};
}

// Leaves name a polygon; other nodes how many nodes to skip, within the tree.
std::string CheckBoundingTree(const dtMeshHeader& h, const dtBVNode* nodes) {
  for (int k = 0; k < h.bvNodeCount; ++k) {
    int i = nodes[k].i;
    // A skip is stored negated: node 3 with i = -5 leads to 8, which in a tree of 8 nodes is just
    // past the end and finishes the walk; -6 would lead outside.
    if (i >= 0 ? i >= h.polyCount : static_cast<long>(k) - i > h.bvNodeCount)
      return "its bounding tree points past the tile";
  }
  return {};
}

}  // namespace

std::string CheckTileData(const NavTileCache::Tile& tile) {
  const std::vector<unsigned char>& data = tile.data;
  if (data.size() < sizeof(dtMeshHeader) || data.size() > (size_t{1} << 30))
    return "holds " + std::to_string(data.size()) + " bytes";
  dtMeshHeader h;
  std::memcpy(&h, data.data(), sizeof(h));
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "not a nav mesh tile";
  const int limit = 1 << 22;
  for (int count : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                    h.detailTriCount, h.bvNodeCount})
    if (count < 0 || count > limit) return "a count out of range";
  // The builder makes no off-mesh links and one detail mesh per polygon.
  if (h.offMeshConCount != 0 || h.layer != 0 || h.detailMeshCount != h.polyCount)
    return "not laid out as the builder lays out a tile";
  if (h.polyCount != tile.polygons)
    return std::to_string(h.polyCount) + " polygons where " + std::to_string(tile.polygons) +
           " were stored";
  // Once this holds, the pointer steps below stay inside the data, since they add up the same
  // parts in the same order.
  if (TileSize(h) != static_cast<long>(data.size()))
    return std::to_string(data.size()) + " bytes where its counts make " +
           std::to_string(TileSize(h));
  // A vector's storage is aligned for any of Detour's types.
  const unsigned char* at = data.data() + dtAlign4(sizeof(dtMeshHeader));
  at += dtAlign4(static_cast<int>(sizeof(float)) * 3 * h.vertCount);
  auto* polys = reinterpret_cast<const dtPoly*>(at);
  at += dtAlign4(static_cast<int>(sizeof(dtPoly)) * h.polyCount);
  // The links are passed over unread: Detour fills them in when the tile is added to a mesh.
  at += dtAlign4(static_cast<int>(sizeof(dtLink)) * h.maxLinkCount);
  auto* details = reinterpret_cast<const dtPolyDetail*>(at);
  at += dtAlign4(static_cast<int>(sizeof(dtPolyDetail)) * h.detailMeshCount);
  at += dtAlign4(static_cast<int>(sizeof(float)) * 3 * h.detailVertCount);
  if (std::string bad = CheckPolygons(h, polys, details, at); !bad.empty()) return bad;
  at += dtAlign4(4 * h.detailTriCount);
  return CheckBoundingTree(h, reinterpret_cast<const dtBVNode*>(at));
}

}  // namespace egress::nav::detail
