/*
 * Builds model and base database files in memory, byte by byte, with numbers stored low byte first
 * except for the header's revision. A test passes the results of FileHeader and Items to Layout,
 * which adds the lengths, the directory, the kind tables and the record bodies. Layout writes the
 * base file first, because the model's table entries need the offsets of the bodies there. Offsets
 * within the model file are known only later, so they are written as 0 and patched.
 */
#include "model_test_files.h"

#include <stdexcept>

namespace mtest {

namespace {

void Text(Bytes& out, std::string_view s, std::size_t width) {
  // A text must leave room for at least one zero byte, so a 64-byte field takes 63 characters at
  // most.
  if (s.size() >= width) throw std::invalid_argument("text too long for its field");
  out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), width - s.size(), 0);
}

void U16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void U32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes that are already in the buffer; it never makes the buffer longer.
void Patch32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The empty form of each item 1-39: its element bytes, a count of 0, or a
// text of length 0.
Bytes EmptyItem(int id) {
  switch (id) {
    case 5: case 7: case 23: return Bytes(1, 0);
    case 1: case 4: case 10: case 16: case 24: case 25: return Bytes(2, 0);
    case 2: case 6: case 8: case 9: case 11: case 12: case 15: case 26: return Bytes(4, 0);
    default: return Bytes(2, 0);  // a count of 0, or a text of length 0
  }
}

}  // namespace

Bytes FileHeader(std::string_view database, std::string_view version, std::uint32_t revision,
                 std::string_view model, std::string_view base) {
  Bytes out;
  Text(out, database, 64);
  Text(out, version, 24);
  U32(out, 0);
  // The revision alone is stored high byte first: 0x500 becomes 00 00 05 00.
  out.push_back(static_cast<std::uint8_t>(revision >> 24));
  out.push_back(static_cast<std::uint8_t>(revision >> 16));
  out.push_back(static_cast<std::uint8_t>(revision >> 8));
  out.push_back(static_cast<std::uint8_t>(revision));
  Text(out, model, 64);
  Text(out, base, 64);
  return out;
}

Bytes Items(const std::map<int, Bytes>& items) {
  Bytes out;
  // Items follow one another without an id or a total length, so an item of the wrong size would
  // shift all later ones. Keys outside 1-39 are ignored.
  for (int id = 1; id <= 39; ++id) {
    auto it = items.find(id);
    const Bytes b = it != items.end() ? it->second : EmptyItem(id);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes Inverted(std::string_view text) {
  Bytes out;
  // The length counts the terminator: "A4" becomes 03 00 BE CB FF, and an empty text 01 00 FF.
  U16(out, static_cast<std::uint16_t>(text.size() + 1));
  for (unsigned char c : text) out.push_back(static_cast<std::uint8_t>(~c));
  out.push_back(0xFF);
  return out;
}

Database Layout(const Bytes& header, const Bytes& items, const std::vector<Body>& bodies, const Bytes& base_header,
                const Bytes& base_items) {
  Database db;
  std::vector<std::uint32_t> offsets(bodies.size());
  if (!base_header.empty()) {
    db.base = base_header;
    U32(db.base, static_cast<std::uint32_t>(base_items.size()));
    db.base.insert(db.base.end(), base_items.begin(), base_items.end());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      if (bodies[i].source == 2) continue;
      // Points at the head of the body, four zero bytes and the key, not at its fields.
      offsets[i] = static_cast<std::uint32_t>(db.base.size());
      U32(db.base, 0);
      U16(db.base, bodies[i].key);
      db.base.insert(db.base.end(), bodies[i].fields.begin(), bodies[i].fields.end());
    }
  }
  Bytes& m = db.model;
  m = header;
  U32(m, static_cast<std::uint32_t>(items.size()));
  m.insert(m.end(), items.begin(), items.end());
  const std::size_t directory = m.size();
  U32(m, 0);
  U16(m, 0);
  for (std::size_t i = 0; i < kModelDirectoryOrder.size(); ++i) {
    m.insert(m.end(), {0, 0, 0});
    U32(m, 0);  // patched below
  }
  std::vector<std::size_t> entry_at(bodies.size());
  for (std::size_t k = 0; k < kModelDirectoryOrder.size(); ++k) {
    // The directory has a head of six bytes and seven bytes for each kind, the offset being the
    // last four of them. For k = 1 the offset is at directory + 6 + 7 + 3 = directory + 16.
    Patch32(m, directory + 6 + 7 * k + 3, static_cast<std::uint32_t>(m.size()));
    std::uint16_t count = 0;
    for (const Body& b : bodies) count += b.kind == kModelDirectoryOrder[k];
    U32(m, 0);
    U16(m, count);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      if (bodies[i].kind != kModelDirectoryOrder[k]) continue;
      // The entry can name another source than the file that holds the body, which lets a test
      // write a table that contradicts the files.
      m.push_back(bodies[i].entry_source >= 0 ? static_cast<std::uint8_t>(bodies[i].entry_source) : bodies[i].source);
      U16(m, bodies[i].key);
      entry_at[i] = m.size();
      U32(m, offsets[i]);
    }
  }
  // Base-file entries already hold their offsets (0 without a base file).
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i].source != 2) continue;
    // Relies on the body's kind being in kModelDirectoryOrder, since only the loop over the kinds
    // sets entry_at.
    Patch32(m, entry_at[i], static_cast<std::uint32_t>(m.size()));
    U32(m, 0);
    U16(m, bodies[i].key);
    m.insert(m.end(), bodies[i].fields.begin(), bodies[i].fields.end());
  }
  return db;
}

}  // namespace mtest
