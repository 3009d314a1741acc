/*
 * Holds the request validators and their dispatchers against rules written as text rows. checkRow
 * turns a row into checks, builds a record that meets them all, spoils it in many ways and asks
 * the validator for the result that the small model in expected() predicts. walkDispatcher tries a
 * range of request codes and compares each routed code with a direct call of its validator.
 * Members are addressed by name through FieldInfo tables and the Request wrapper, which owns the
 * texts. The fixture has to load the media and jukebox types first, because the checks for known
 * types read them.
 */
#include "cmake/TestSupport.h"

#include <cstddef>
#include <map>
#include <initializer_list>

#include "bridge/runtime/ms_requests.h"
#include "bridge/runtime/ms_types_db.h"

namespace TALVANE_UNITY_ID {

// A member of a request record by name: its offset and kind (s string, b byte, h 16-bit, l 32-bit).
struct FieldInfo {
  // Name as it is written in the rows. A null name ends a table; info() and walkDispatcher both
  // stop there, so each table needs that last entry.
  const char* name;
  size_t offset;
  // Decides the width that number() reads and writes. It has to match the member's declared size,
  // or number() would touch neighbouring bytes of the record.
  char kind;
};

// One check of a row, in the tables' notation.
struct RowCheck {
  // Member that the check reads. One member can occur in several checks of a row, as s3887 does
  // for map type 11, and each occurrence is judged by its own limits.
  std::string field;
  // kString tests count, form and characters. kKnown wants a type that is in the loaded tables,
  // kKnownIfGiven also lets a missing or blank one pass, and kAboveZero is for numbers.
  enum Kind { kString, kKnown, kKnownIfGiven, kAboveZero } kind = kString;
  // Fewest and most characters, without the NUL. 1-64 therefore allows claimed lengths of 2 to 65.
  // With min 0 the text may be missing altogether.
  int min = 0, max = 0;
  char form = 'R';  // R regular, N no blank
  // Column of Probe::refusedBy that applies. Level 0 tests no characters, though form N still
  // refuses a blank.
  int level = 1;
  // What the validator returns when this check is the first to fail. Several checks can share a
  // value: both long texts of a job give 3051.
  short error = 0;
};

// The characters the probes put into a field and the levels 0-13 that refuse each where it
// stands ('x'); a "#" stands first, the others second.
struct Probe {
  char c;
  // One mark per level, 14 in all, x for refused and a dot for accepted. The mark for level 0 is a
  // dot in each entry.
  const char* refusedBy;
};
const Probe kProbes[] = {
    {'\n', ".x.xxxxxxxxxxx"}, {'*', ".x.xxxxxxxxxxx"}, {';', ".x.xxxxxxxxxxx"}, {'?', ".x.xxxxxxxxxxx"},
    {'"', ".xxxxxxxxxxxxx"},  {'\xD0', ".xxxxxxxxxxxxx"}, {'/', "...x.x........"}, {'\\', "...x.x........"},
    {'@', "...x....xx...."},  {'#', "...xxxxxxxxx.."}, {'<', "....xx........"},  {'>', "....xx........"},
    {':', ".....x........"},  {'(', ".....x........"},  {')', ".....x........"},  {' ', ".............."},
};

// The loaded type lists of the media checks: media types LTO and DLT, jukebox type ACSLS.
char mediaTypes[] = "LTO\0DLT";
// The names in a list are separated by NULs, and the sizes given to the validators count the
// closing NUL too: 8 bytes for the media types and 6 for this list.
char jukeboxTypes[] = "ACSLS";

// Looks through the values a one-byte member can hold, 0 to 255, for the first whose presence in
// the job type table equals known. The -1 for no match would be stored in a byte member as 255, so
// the rows rely on the table having both known and unknown codes.
int firstJobType(bool known) {
  for (int c = 0; c < 256; ++c) {
    if ((jobtype_info_find(c) != nullptr) == known) return c;
  }
  return -1;
}
// Works as firstJobType does but passes over the blank, because a resource update with a blank
// type does not test it. If the blank came back as the unknown type, the model would predict 3730
// where the update gives 0.
int firstResourceType(bool known) {
  for (int c = 0; c < 256; ++c) {
    if (c != ' ' && (resourcetype_info_find(c) != nullptr) == known) return c;
  }
  return -1;
}

// A record of type Record whose string members point into texts it owns.
template <class Record>
class Request {
 public:
  // Zero-filling makes each text start as absent, with length 0 and a null pointer, and each
  // number start at 0. Clearing raw bytes suits only plain records without constructors of their
  // own.
  explicit Request(const FieldInfo* fields) : fields_(fields) { std::memset(&record_, 0, sizeof record_); }
  // A copied record still points into the other object's texts. repoint() turns the pointers to
  // this object's own strings, so a variant can be changed without touching the original. A
  // growing std::vector of requests comes through here as well, since a class with its own copy
  // constructor gets no implicit move.
  Request(const Request& other) : fields_(other.fields_), record_(other.record_), texts_(other.texts_) { repoint(); }
  // Replacing texts_ can release or move the old strings, so the pointers that came with record_
  // have to be renewed before anyone reads them.
  Request& operator=(const Request& other) {
    fields_ = other.fields_;
    record_ = other.record_;
    texts_ = other.texts_;
    repoint();
    return *this;
  }
  // A present text (its NUL counted).
  void set(const std::string& name, const std::string& text) {
    // The length counts the NUL: 64 characters give 65, and an empty text gives 1, which makes it
    // present but without characters. The longest text the rows lead to has 30721 characters, and
    // its length of 30722 still fits a short.
    setCounted(name, text, static_cast<short>(text.size() + 1));
  }
  // A text with the length the record claims; the bytes after its NUL are not NULs.
  void setCounted(const std::string& name, const std::string& text, short length) {
    // x, y and z after the NUL keep a wrong length from meeting another NUL by chance. For "aa"
    // with length 4 the bytes are a, a, NUL, x, so the byte at length - 1 is x and the text counts
    // as malformed.
    texts_[name] = text + std::string(1, '\0') + "xyz";
    member<string_vr>(name).length = length;
    // The assignment above may have moved the characters to new storage, so the pointers are
    // renewed after each change.
    repoint();
  }
  void absent(const std::string& name) {
    // The text has to leave texts_ too, or the next repoint() would give this member a pointer
    // again while its length says 0.
    texts_.erase(name);
    member<string_vr>(name) = string_vr{0, nullptr};
  }
  void number(const std::string& name, long value) {
    // The value is narrowed to the member's own width, so that only its own bytes change.
    switch (info(name).kind) {
      case 'b': member<unsigned char>(name) = static_cast<unsigned char>(value); break;
      case 'h': member<short>(name) = static_cast<short>(value); break;
      default: member<int>(name) = static_cast<int>(value); break;
    }
  }
  long number(const std::string& name) {
    // A byte member is read as unsigned and gives 0 to 255, so a code above 127 does not turn
    // negative before it is looked up or compared with 0.
    switch (info(name).kind) {
      case 'b': return member<unsigned char>(name);
      case 'h': return member<short>(name);
      default: return member<int>(name);
    }
  }
  const string_vr& text(const std::string& name) { return member<string_vr>(name); }
  const Record* get() const { return &record_; }

 private:
  void repoint() {
    // Walks only the members that have a text, so absent ones keep their null pointer. Lengths are
    // left alone, which setCounted needs when it claims a length that does not fit the text.
    for (auto& [name, text] : texts_) member<string_vr>(name).bytes = text.data();
  }
  const FieldInfo& info(const std::string& name) const {
    for (const FieldInfo* f = fields_; f->name; ++f) {
      if (name == f->name) return *f;
    }
    // An unknown name fails the test without stopping it. The first entry is returned so that the
    // caller still gets a valid reference; what it then reads or writes belongs to that member.
    ADD_FAILURE() << "no member " << name;
    return *fields_;
  }
  template <class T>
  T& member(const std::string& name) {
    // Reaches the member by its byte offset. T has to agree with the entry's kind: string_vr for
    // s, unsigned char for b, short for h and int for l.
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(&record_) + info(name).offset);
  }
  const FieldInfo* fields_;
  Record record_;
  // Owns the bytes that record_ points to, by member name. There is an entry only for a member
  // that was given a text.
  std::map<std::string, std::string> texts_;
};

// Splits a row at semicolons and each item at blanks. "nodename 1-64 N0 3160" becomes min 1, max
// 64, form N, level 0 and error 3160. The items keep their order, because that is the order in
// which the validator is expected to test them.
std::vector<RowCheck> parseRow(const std::string& row, std::vector<std::pair<std::string, long>>& presets) {
  std::vector<RowCheck> out;
  std::istringstream in(row);
  std::string item;
  while (std::getline(in, item, ';')) {
    std::istringstream words(item);
    std::string field, what;
    words >> field;
    // An item such as maptype=12 is no check. It is stored in the valid record, and the variants
    // copied from that keep it, so it selects the branch of the validator that the row describes.
    if (size_t eq = field.find('='); eq != std::string::npos) {
      presets.emplace_back(field.substr(0, eq), std::stol(field.substr(eq + 1)));
      continue;
    }
    RowCheck c;
    c.field = field;
    words >> what;
    // These notations have no form word, so the error follows at once. The defaults of RowCheck
    // stay in place for the limits and the level, which are not used for these kinds.
    if (what == "known" || what == "known-if-given" || what == "above-0") {
      c.kind = what == "known" ? RowCheck::kKnown : what == "above-0" ? RowCheck::kAboveZero : RowCheck::kKnownIfGiven;
    } else {
      std::string form;
      // The first character is the form and the rest the level: N10 gives form N and level 10. A
      // misspelt notation ends up in this branch too, and std::stoi throws when the range does not
      // start with a number.
      words >> form;
      c.min = std::stoi(what.substr(0, what.find('-')));
      c.max = std::stoi(what.substr(what.find('-') + 1));
      c.form = form[0];
      c.level = std::stoi(form.substr(1));
    }
    // The error is the last word in each notation, so it is read once for all of them.
    words >> c.error;
    out.push_back(c);
  }
  return out;
}

// Whether the check accepts the record, by the tables' rules.
template <class Record>
bool accepts(const RowCheck& c, Request<Record>& r) {
  // States the rules a second time, apart from the validators, and checkRow demands what this
  // predicts. It has to follow the notation of the rows and not the validators' code, or a mistake
  // there would be repeated here and go unnoticed.
  switch (c.kind) {
    case RowCheck::kAboveZero:
      return r.number(c.field) > 0;
    case RowCheck::kKnown:
    case RowCheck::kKnownIfGiven: {
      if (c.field == "jobtype") return jobtype_info_find(static_cast<int>(r.number(c.field))) != nullptr;
      if (c.field == "resourcetype") return resourcetype_info_find(static_cast<int>(r.number(c.field))) != nullptr;
      const string_vr& s = r.text(c.field);
      // An absent member counts as an empty value, which kKnown refuses. A present one is read up
      // to its first NUL.
      std::string value = s.length > 0 ? std::string(s.bytes) : std::string();
      // Blanks, tabs and newlines alone count as not given. XYZ is given and unknown, so it fails
      // under both kinds.
      if (c.kind == RowCheck::kKnownIfGiven && value.find_first_not_of(" \t\n") == std::string::npos) return true;
      // These names repeat the lists that the fixture loads. A change to mediaTypes or
      // jukeboxTypes has to be made here and in satisfy() as well.
      return c.field == "mediatype" ? value == "LTO" || value == "DLT" : value == "ACSLS";
    }
    case RowCheck::kString:
      break;
  }
  const string_vr& s = r.text(c.field);
  // Length 0 means absent, whatever the pointer holds. Only an optional text may be absent, and
  // the later tests do not apply to it.
  if (s.length == 0) return c.min == 0;
  // The last counted byte must be a NUL and there must be none before it. The order matters:
  // std::strlen runs only once a NUL inside the length is certain, so it stops within the text.
  if (s.bytes[s.length - 1] != 0 || std::strlen(s.bytes) != static_cast<size_t>(s.length - 1)) return false;
  int count = s.length - 1;
  if (count < c.min || count > c.max) return false;
  for (int i = 0; i < count; ++i) {
    char ch = s.bytes[i];
    // "a b" therefore passes R1 and fails N1.
    if (ch == ' ' && c.form == 'N') return false;
    for (const Probe& p : kProbes) {
      // A # counts only as the first character: at level 6 "#a" fails and "a#" passes. The other
      // characters are refused wherever they stand.
      bool placed = p.c == '#' ? i == 0 : true;
      // Level 0 skips the table. A level above 13 would use the last column, which keeps the index
      // within the 14 marks.
      if (p.c == ch && placed && c.level > 0 && p.refusedBy[c.level < 13 ? c.level : 13] == 'x') return false;
    }
  }
  return true;
}

// The error of the first check the record fails, 0 when it passes them all.
template <class Record>
short expected(const std::vector<RowCheck>& checks, Request<Record>& r) {
  // The order of the row decides. With groupname 1-48 N1 3192 before requestor 1-48 N1 3001, an
  // empty record gives 3192 although both checks fail.
  for (const RowCheck& c : checks) {
    if (!accepts(c, r)) return c.error;
  }
  return 0;
}

// Makes check c pass.
template <class Record>
void satisfy(const RowCheck& c, Request<Record>& r) {
  switch (c.kind) {
    case RowCheck::kAboveZero: r.number(c.field, 1); return;
    case RowCheck::kKnown:
    case RowCheck::kKnownIfGiven:
      // The codes are looked up when the test runs and not written down, so the rows hold
      // whichever codes the type tables contain.
      if (c.field == "jobtype") r.number(c.field, firstJobType(true));
      else if (c.field == "resourcetype") r.number(c.field, firstResourceType(true));
      else r.set(c.field, c.field == "mediatype" ? "LTO" : "ACSLS");
      return;
    // At least one character is used even when min is 0, so optional members are present in the
    // valid record and the validator has to look at them. The letter a is refused at no level.
    case RowCheck::kString: r.set(c.field, std::string(std::max(c.min, 1), 'a')); return;
  }
}

// Records that fail check c: by their count, by their form and by their characters.
template <class Record>
std::vector<Request<Record>> violations(const RowCheck& c, const Request<Record>& valid) {
  std::vector<Request<Record>> out;
  // Each variant is a new copy of the valid record with one member changed, so a wrong result
  // points to that member. The returned reference is used at once, because the next variant may
  // make the vector move its elements.
  auto variant = [&]() -> Request<Record>& { return out.emplace_back(valid); };
  switch (c.kind) {
    case RowCheck::kAboveZero: variant().number(c.field, 0); return out;
    case RowCheck::kKnown:
    case RowCheck::kKnownIfGiven:
      if (c.field == "jobtype") variant().number(c.field, firstJobType(false));
      else if (c.field == "resourcetype") variant().number(c.field, firstResourceType(false));
      else {
        variant().set(c.field, "XYZ");
        variant().absent(c.field);  // accepted when the type is tested only if given
      }
      return out;
    case RowCheck::kString: break;
  }
  // A mandatory text fails by being absent, an optional one by a single character too many: 0-48
  // is tried with 49.
  if (c.min >= 1) variant().absent(c.field);
  else variant().set(c.field, std::string(static_cast<size_t>(c.max) + 1, 'a'));
  variant().setCounted(c.field, "aa", 4);  // malformed: no NUL at length - 1
  // The probe texts are two characters long, so a member with room for only one gets none of them.
  if (c.max >= 2) {
    for (const Probe& p : kProbes) {
      // The # goes first because only there can it be refused; the others follow an a. Characters
      // that the level accepts are tried as well: at N0 only the blank is refused, and the other
      // fifteen records must give 0.
      std::string text = p.c == '#' ? "#a" : std::string("a") + p.c;
      // Pads the text to the minimum, so that only the character can be at fault and not the
      // count.
      if (c.min > 2) text += std::string(static_cast<size_t>(c.min) - 2, 'a');
      variant().set(c.field, text);
    }
  }
  return out;
}

// Makes check c fail by its count (or its type), the record otherwise as it was.
template <class Record>
void violateCount(const RowCheck& c, Request<Record>& r) {
  // Changes r in place and makes one failure per check, so that several members of the same record
  // can be spoiled. A type gets XYZ and not an absent text, because XYZ fails under known-if-given
  // as well.
  switch (c.kind) {
    case RowCheck::kAboveZero: r.number(c.field, 0); return;
    case RowCheck::kKnown:
    case RowCheck::kKnownIfGiven:
      if (c.field == "jobtype") r.number(c.field, firstJobType(false));
      else if (c.field == "resourcetype") r.number(c.field, firstResourceType(false));
      else r.set(c.field, "XYZ");
      return;
    case RowCheck::kString:
      if (c.min >= 1) r.absent(c.field);
      else r.set(c.field, std::string(static_cast<size_t>(c.max) + 1, 'a'));
      return;
  }
}

// Walks one member over its row: a record that passes every check gives 0; records made to fail
// each check in turn give the error of the first check they fail, also when every later check
// fails too (the leftmost decides).
template <class Record>
void checkRow(short (*member)(const Record*), const FieldInfo* fields, const std::string& row) {
  std::vector<std::pair<std::string, long>> presets;
  std::vector<RowCheck> checks = parseRow(row, presets);
  Request<Record> valid(fields);
  // Presets go in before the checks are satisfied, since they decide which row of the validator
  // applies to this record.
  for (auto& [name, value] : presets) valid.number(name, value);
  // A later check of the same member overwrites what an earlier one stored. If s3887 is listed as
  // 0-128 and again as 1-128, it ends as the text "a", which meets both.
  for (const RowCheck& c : checks) satisfy(c, valid);
  // A failure here means that the row contradicts itself or that a type table has no suitable
  // code. Stopping avoids a long run of follow-up failures.
  ASSERT_EQ(expected(checks, valid), 0) << row;
  EXPECT_EQ(member(valid.get()), 0) << row;
  for (size_t k = 0; k < checks.size(); ++k) {
    bool failsHere = false;
    // A check of a text gives 18 records: one with a bad count, one malformed and one for each of
    // the 16 probe characters. The result wanted is not always this check's error: an accepted
    // character wants 0, and a member that is also tested further left may want the earlier error.
    for (Request<Record>& v : violations(checks[k], valid)) {
      short want = expected(checks, v);
      // At least one record has to be caught with this check's error, or the check would pass as
      // tested although nothing failed it. Only the numbers are compared, so an earlier check of
      // the same member with the same error counts too.
      failsHere = failsHere || want == checks[k].error;
      EXPECT_EQ(member(v.get()), want) << row << "\n  check " << k + 1 << " (" << checks[k].field << ")";
    }
    EXPECT_TRUE(failsHere) << row << "\n  no record fails check " << k + 1;
    // Spoils check k and the later ones together. A validator that tested them in another order
    // would return one of the later errors, which single failures cannot show.
    Request<Record> several(valid);
    for (size_t j = k; j < checks.size(); ++j) {
      // A later check of a member an earlier check reads would fail that one first.
      bool readBefore = false;
      for (size_t i = 0; i < k; ++i) readBefore = readBefore || checks[i].field == checks[j].field;
      // Member names decide here. For map type 11, s3887 is checked second and again eighth; for
      // the checks between the two the eighth is left out, because spoiling it could make the
      // second fail first.
      if (j == k || (!readBefore && checks[j].field != checks[k].field)) violateCount(checks[j], several);
    }
    short want = expected(checks, several);
    EXPECT_EQ(want, checks[k].error) << row << "\n  checks from " << k + 1;
    EXPECT_EQ(member(several.get()), want) << row << "\n  checks from " << k + 1;
  }
}

// A route of a dispatcher: the codes first-last run member, or are accepted when it is null.
template <class Record>
struct Route {
  // Both ends belong to the range; a single code has the same number twice.
  int first, last;
  // Validator expected behind the codes. Null stands for codes that give 0 without a look at the
  // record.
  short (*member)(const Record*);
};

// Walks a dispatcher over every code of its block and the codes just outside it.
template <class Record>
void walkDispatcher(short (*dispatcher)(short, const Record*), const FieldInfo* fields,
                    std::initializer_list<Route<Record>> routes) {
  // Starts above every request code a short can hold, so the first route replaces it. The routes
  // need not be in ascending order.
  int low = 65536, high = 0;
  for (const Route<Record>& r : routes) {
    low = std::min(low, r.first);
    high = std::max(high, r.last);
  }
  // Records that tell the members apart: all absent, all present, and each member alone too long.
  std::vector<Request<Record>> probes;
  probes.emplace_back(fields);
  Request<Record> present(fields);
  for (const FieldInfo* f = fields; f->name; ++f) {
    if (f->kind == 's') present.set(f->name, "a");
  }
  probes.push_back(present);
  for (const FieldInfo* f = fields; f->name; ++f) {
    if (f->kind != 's') continue;
    // 5000 characters exceed all limits but the 30720 of the long texts. "a b?" is refused by form
    // N for its blank and at level 1 and from level 3 up for its ?, while R0 and R2 let it pass.
    // Together they separate validators that test different members or test them differently.
    probes.emplace_back(present).set(f->name, std::string(5000, 'a'));
    probes.emplace_back(present).set(f->name, "a b?");
  }
  // Takes in one code on each side of the block and the gaps within it. For msg_validate_node that
  // is 3279 to 3399, where 3285 and 3288 to 3397 have no route.
  for (int code = low - 1; code <= high + 1; ++code) {
    const Route<Record>* route = nullptr;
    for (const Route<Record>& r : routes) {
      // The loop goes on after a match, so with overlapping ranges the later route would win. The
      // tables below do not overlap.
      if (code >= r.first && code <= r.last) route = &r;
    }
    auto c = static_cast<short>(code);
    if (route == nullptr) {
      // An unknown code comes back negated, which sets it apart from 0 for accepted and from the
      // positive errors. With a null record, the dispatcher has to decide from the code alone.
      EXPECT_EQ(dispatcher(c, nullptr), -code) << code;
    } else if (route->member == nullptr) {
      EXPECT_EQ(dispatcher(c, nullptr), 0) << code;
    } else {
      // The wanted value comes from a direct call, so this tests the routing only. Whether the
      // validator follows its rules is left to checkRow.
      for (const Request<Record>& p : probes) EXPECT_EQ(dispatcher(c, p.get()), route->member(p.get())) << code;
    }
  }
}

class RequestValidators : public testing::Test {
 protected:
  void SetUp() override {
    // Count and size have to agree with each buffer: two names in 8 bytes here, one name in 6
    // below.
    db_media_type_buf = mediaTypes;
    db_media_type_buf_len = sizeof mediaTypes;
    db_total_media_type = 2;
    db_jukebox_type_buf = jukeboxTypes;
    db_jukebox_type_buf_len = sizeof jukeboxTypes;
    db_total_jukebox_type = 1;
  }
  void TearDown() override {
    // Other tests in the same program should not find these lists, so pointers, sizes and counts
    // are all cleared together.
    db_media_type_buf = nullptr;
    db_media_type_buf_len = 0;
    db_total_media_type = 0;
    db_jukebox_type_buf = nullptr;
    db_jukebox_type_buf_len = 0;
    db_total_jukebox_type = 0;
  }
};

// The rows of the member validators, in the notation "field min-max FormLevel error", "field known
// error", "field known-if-given error" and "field above-0 error", as the tables give them.

const FieldInfo k_node[] = {
    {"requestor", offsetof(node, requestor), 's'},
    {"flags", offsetof(node, flags), 'b'},
    {"nodename", offsetof(node, nodename), 's'},
    {"kind", offsetof(node, kind), 'h'},
    {"s3163", offsetof(node, s3163), 's'},
    {"nodeaddr", offsetof(node, nodeaddr), 's'},
    {"s3165", offsetof(node, s3165), 's'},
    {"s3166", offsetof(node, s3166), 's'},
    {"s3167", offsetof(node, s3167), 's'},
    {"s3168", offsetof(node, s3168), 's'},
    {"s3164", offsetof(node, s3164), 's'},
    {"groupname", offsetof(node, groupname), 's'},
    {"dpoolname", offsetof(node, dpoolname), 's'},
    {"tpoolname", offsetof(node, tpoolname), 's'},
    {"s3002", offsetof(node, s3002), 's'},
    {"requestor2", offsetof(node, requestor2), 's'},
    {"s3149", offsetof(node, s3149), 's'},
    {nullptr, 0, 0},
};
// adminname occurs only in the rows of assign and unassign. A member that a row leaves out stays
// absent in checkRow's records, so the validator has to accept it that way.
const FieldInfo k_group[] = {
    {"requestor", offsetof(group, requestor), 's'},
    {"groupname", offsetof(group, groupname), 's'},
    {"dpoolname", offsetof(group, dpoolname), 's'},
    {"tpoolname", offsetof(group, tpoolname), 's'},
    {"adminname", offsetof(group, adminname), 's'},
    {"s3002", offsetof(group, s3002), 's'},
    {"requestor2", offsetof(group, requestor2), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_privclass[] = {
    {"requestor", offsetof(privclass, requestor), 's'},
    {"adminname", offsetof(privclass, adminname), 's'},
    {"privclassname", offsetof(privclass, privclassname), 's'},
    {"s3846", offsetof(privclass, s3846), 's'},
    {"s3002", offsetof(privclass, s3002), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_privilege[] = {
    {"requestor", offsetof(privilege, requestor), 's'},
    {"privclassname", offsetof(privilege, privclassname), 's'},
    {"privilegename", offsetof(privilege, privilegename), 's'},
    {"s3848", offsetof(privilege, s3848), 's'},
    {"s3881", offsetof(privilege, s3881), 's'},
    {"s3882", offsetof(privilege, s3882), 's'},
    {"s3002", offsetof(privilege, s3002), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_admingroup[] = {
    {"requestor", offsetof(admingroup, requestor), 's'},
    {"admingroupname", offsetof(admingroup, admingroupname), 's'},
    {"s3842", offsetof(admingroup, s3842), 's'},
    {"s3002", offsetof(admingroup, s3002), 's'},
    {nullptr, 0, 0},
};
// Holds the members of k_admingroup and s3836. The two records are separate types with offsets of
// their own, so one table cannot serve both.
const FieldInfo k_admingroupx[] = {
    {"requestor", offsetof(admingroupx, requestor), 's'},
    {"admingroupname", offsetof(admingroupx, admingroupname), 's'},
    {"s3842", offsetof(admingroupx, s3842), 's'},
    {"s3002", offsetof(admingroupx, s3002), 's'},
    {"s3836", offsetof(admingroupx, s3836), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_admin[] = {
    {"requestor", offsetof(admin, requestor), 's'},
    {"adminname", offsetof(admin, adminname), 's'},
    {"password", offsetof(admin, password), 's'},
    {"s3002", offsetof(admin, s3002), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_adminx[] = {
    {"requestor", offsetof(adminx, requestor), 's'},
    {"adminname", offsetof(adminx, adminname), 's'},
    {"password", offsetof(adminx, password), 's'},
    {"s3002", offsetof(adminx, s3002), 's'},
    {"s3837", offsetof(adminx, s3837), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_admin2[] = {
    {"requestor", offsetof(admin2, requestor), 's'},
    {"adminname", offsetof(admin2, adminname), 's'},
    {"admingroupname", offsetof(admin2, admingroupname), 's'},
    {"password", offsetof(admin2, password), 's'},
    {"privclassname", offsetof(admin2, privclassname), 's'},
    {"s3002", offsetof(admin2, s3002), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_admin2x[] = {
    {"requestor", offsetof(admin2x, requestor), 's'},
    {"adminname", offsetof(admin2x, adminname), 's'},
    {"admingroupname", offsetof(admin2x, admingroupname), 's'},
    {"password", offsetof(admin2x, password), 's'},
    {"privclassname", offsetof(admin2x, privclassname), 's'},
    {"s3002", offsetof(admin2x, s3002), 's'},
    {"s3838", offsetof(admin2x, s3838), 's'},
    {nullptr, 0, 0},
};
// resourcetype is the only number here. walkDispatcher fills texts alone, so in its probes this
// byte stays 0.
const FieldInfo k_resource[] = {
    {"requestor", offsetof(resource, requestor), 's'},
    {"adminname", offsetof(resource, adminname), 's'},
    {"resourcetype", offsetof(resource, resourcetype), 'b'},
    {"resourcename", offsetof(resource, resourcename), 's'},
    {"s3002", offsetof(resource, s3002), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_jobdef[] = {
    {"requestor", offsetof(jobdef, requestor), 's'},
    {"jobdefname", offsetof(jobdef, jobdefname), 's'},
    {"deftext", offsetof(jobdef, deftext), 's'},
    {"s3002", offsetof(jobdef, s3002), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_jobfolder[] = {
    {"requestor", offsetof(jobfolder, requestor), 's'},
    {"jobfoldername", offsetof(jobfolder, jobfoldername), 's'},
    {"admingroupname", offsetof(jobfolder, admingroupname), 's'},
    {"s3002", offsetof(jobfolder, s3002), 's'},
    {"requestor2", offsetof(jobfolder, requestor2), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_job[] = {
    {"requestor", offsetof(job, requestor), 's'},
    {"jobname", offsetof(job, jobname), 's'},
    {"jobtype", offsetof(job, jobtype), 'b'},
    {"jobdefname", offsetof(job, jobdefname), 's'},
    {"globaltext", offsetof(job, globaltext), 's'},
    {"desttext", offsetof(job, desttext), 's'},
    {"s3002", offsetof(job, s3002), 's'},
    {"adminname", offsetof(job, adminname), 's'},
    {"requestor2", offsetof(job, requestor2), 's'},
    {nullptr, 0, 0},
};
// Adds jobfoldername to the members of k_job. Members are found by name, so their position in the
// table does not have to follow the rows.
const FieldInfo k_job2[] = {
    {"requestor", offsetof(job2, requestor), 's'},
    {"jobname", offsetof(job2, jobname), 's'},
    {"jobfoldername", offsetof(job2, jobfoldername), 's'},
    {"jobtype", offsetof(job2, jobtype), 'b'},
    {"jobdefname", offsetof(job2, jobdefname), 's'},
    {"globaltext", offsetof(job2, globaltext), 's'},
    {"desttext", offsetof(job2, desttext), 's'},
    {"s3002", offsetof(job2, s3002), 's'},
    {"adminname", offsetof(job2, adminname), 's'},
    {"requestor2", offsetof(job2, requestor2), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_preference[] = {
    {"requestor", offsetof(preference, requestor), 's'},
    {"preferencename", offsetof(preference, preferencename), 's'},
    {"s3350", offsetof(preference, s3350), 's'},
    {"s3002", offsetof(preference, s3002), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_seldir[] = {
    {"requestor", offsetof(seldir, requestor), 's'},
    {"seldirname", offsetof(seldir, seldirname), 's'},
    {"deftext", offsetof(seldir, deftext), 's'},
    {"s3002", offsetof(seldir, s3002), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_todo[] = {
    {"requestor", offsetof(todo, requestor), 's'},
    {"s3975", offsetof(todo, s3975), 's'},
    {"s3978", offsetof(todo, s3978), 's'},
    {"s3982", offsetof(todo, s3982), 's'},
    {"s3002", offsetof(todo, s3002), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_command[] = {
    {"requestor", offsetof(command, requestor), 's'},
    {"s3587", offsetof(command, s3587), 's'},
    {"s3586", offsetof(command, s3586), 's'},
    {nullptr, 0, 0},
};
// With a single member listed, a condense row that named another one would make info() report it.
const FieldInfo k_condense[] = {
    {"requestor", offsetof(condense, requestor), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_repair[] = {
    {"requestor", offsetof(repair, requestor), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_catalog[] = {
    {"requestor", offsetof(catalog, requestor), 's'},
    {"jobname", offsetof(catalog, jobname), 's'},
    {"nodename", offsetof(catalog, nodename), 's'},
    {"s3562", offsetof(catalog, s3562), 's'},
    {"s3563", offsetof(catalog, s3563), 's'},
    {"volumename", offsetof(catalog, volumename), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_query[] = {
    {"requestor", offsetof(query, requestor), 's'},
    {"s3782", offsetof(query, s3782), 's'},
    {"s3783", offsetof(query, s3783), 's'},
    {"s3789", offsetof(query, s3789), 's'},
    {"s3790", offsetof(query, s3790), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_set[] = {
    {"requestor", offsetof(set, requestor), 's'},
    {"s3775", offsetof(set, s3775), 's'},
    {"s3776", offsetof(set, s3776), 's'},
    {nullptr, 0, 0},
};
// s3886, s3884 and s3885 each have a partner ending in b. Outside map type 12 the two of a pair
// report the same error. maptype is preset by the rows and is not itself the subject of a check.
const FieldInfo k_map[] = {
    {"requestor", offsetof(map, requestor), 's'},
    {"maptype", offsetof(map, maptype), 'h'},
    {"s3886", offsetof(map, s3886), 's'},
    {"s3884", offsetof(map, s3884), 's'},
    {"s3885", offsetof(map, s3885), 's'},
    {"s3886b", offsetof(map, s3886b), 's'},
    {"s3884b", offsetof(map, s3884b), 's'},
    {"s3885b", offsetof(map, s3885b), 's'},
    {"s3909", offsetof(map, s3909), 's'},
    {"s3911", offsetof(map, s3911), 's'},
    {"s3912", offsetof(map, s3912), 's'},
    {"s3913", offsetof(map, s3913), 's'},
    {"s3914", offsetof(map, s3914), 's'},
    {"s3887", offsetof(map, s3887), 's'},
    {nullptr, 0, 0},
};
// The only table with a 32-bit number: s3070 is an l and s3071 an h, while jobtype and flags are
// bytes.
const FieldInfo k_tapevolume[] = {
    {"requestor", offsetof(tapevolume, requestor), 's'},
    {"volumename", offsetof(tapevolume, volumename), 's'},
    {"tpoolname", offsetof(tapevolume, tpoolname), 's'},
    {"mediatype", offsetof(tapevolume, mediatype), 's'},
    {"s3070", offsetof(tapevolume, s3070), 'l'},
    {"s3071", offsetof(tapevolume, s3071), 'h'},
    {"s3080", offsetof(tapevolume, s3080), 's'},
    {"s3086", offsetof(tapevolume, s3086), 's'},
    {"jobname", offsetof(tapevolume, jobname), 's'},
    {"jobtype", offsetof(tapevolume, jobtype), 'b'},
    {"dpoolname", offsetof(tapevolume, dpoolname), 's'},
    {"devicename", offsetof(tapevolume, devicename), 's'},
    {"jukeboxname", offsetof(tapevolume, jukeboxname), 's'},
    {"s3082", offsetof(tapevolume, s3082), 's'},
    {"s3002", offsetof(tapevolume, s3002), 's'},
    {"nodename", offsetof(tapevolume, nodename), 's'},
    {"requestor2", offsetof(tapevolume, requestor2), 's'},
    {"flags", offsetof(tapevolume, flags), 'b'},
    {"s3562", offsetof(tapevolume, s3562), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_tapepool[] = {
    {"requestor", offsetof(tapepool, requestor), 's'},
    {"tpoolname", offsetof(tapepool, tpoolname), 's'},
    {"mediatype", offsetof(tapepool, mediatype), 's'},
    {"s3442", offsetof(tapepool, s3442), 'h'},
    {"s3002", offsetof(tapepool, s3002), 's'},
    {"requestor2", offsetof(tapepool, requestor2), 's'},
    {"volumename", offsetof(tapepool, volumename), 's'},
    {"adminname", offsetof(tapepool, adminname), 's'},
    {nullptr, 0, 0},
};
// kind is a byte that no row checks. The rows for msg_validate_devicepool_add preset it, because
// it chooses which checks are made.
const FieldInfo k_devicepool[] = {
    {"requestor", offsetof(devicepool, requestor), 's'},
    {"dpoolname", offsetof(devicepool, dpoolname), 's'},
    {"kind", offsetof(devicepool, kind), 'b'},
    {"jukeboxtype", offsetof(devicepool, jukeboxtype), 's'},
    {"mediatype", offsetof(devicepool, mediatype), 's'},
    {"s3656", offsetof(devicepool, s3656), 's'},
    {"nodename", offsetof(devicepool, nodename), 's'},
    {"s3105", offsetof(devicepool, s3105), 's'},
    {"s3002", offsetof(devicepool, s3002), 's'},
    {"requestor2", offsetof(devicepool, requestor2), 's'},
    {"s3142", offsetof(devicepool, s3142), 's'},
    {"s3143", offsetof(devicepool, s3143), 's'},
    {"adminname", offsetof(devicepool, adminname), 's'},
    {nullptr, 0, 0},
};
const FieldInfo k_jukebox[] = {
    {"requestor", offsetof(jukebox, requestor), 's'},
    {"jukeboxname", offsetof(jukebox, jukeboxname), 's'},
    {"jukeboxtype", offsetof(jukebox, jukeboxtype), 's'},
    {"mediatype", offsetof(jukebox, mediatype), 's'},
    {"s3656", offsetof(jukebox, s3656), 's'},
    {"s3657", offsetof(jukebox, s3657), 's'},
    {"s3658", offsetof(jukebox, s3658), 's'},
    {"s3002", offsetof(jukebox, s3002), 's'},
    {"requestor2", offsetof(jukebox, requestor2), 's'},
    {"s3675", offsetof(jukebox, s3675), 's'},
    {"s3676", offsetof(jukebox, s3676), 's'},
    {"tpoolname", offsetof(jukebox, tpoolname), 's'},
    {"adminname", offsetof(jukebox, adminname), 's'},
    {nullptr, 0, 0},
};
// flags is preset to 8 in one update row, which changes the members that are mandatory.
const FieldInfo k_device[] = {
    {"requestor", offsetof(device, requestor), 's'},
    {"devicename", offsetof(device, devicename), 's'},
    {"s3131", offsetof(device, s3131), 's'},
    {"s3130", offsetof(device, s3130), 's'},
    {"dpoolname", offsetof(device, dpoolname), 's'},
    {"mediatype", offsetof(device, mediatype), 's'},
    {"s3002", offsetof(device, s3002), 's'},
    {"requestor2", offsetof(device, requestor2), 's'},
    {"flags", offsetof(device, flags), 'b'},
    {"s3140", offsetof(device, s3140), 's'},
    {"s3141", offsetof(device, s3141), 's'},
    {nullptr, 0, 0},
};

// Each line pairs a validator with the checks it should make, from left to right. When a rule
// changes, its row has to change too, and the order of the items counts as much as their limits.
TEST_F(RequestValidators, EveryMemberOverItsRow) {
  // Delete tests the name at level 0 and get at level 1. A node named "a?" can thus be deleted,
  // while get refuses it with 3160.
  checkRow(msg_validate_node_delete, k_node, "nodename 1-64 N0 3160; requestor 1-48 N1 3001");
  checkRow(msg_validate_node_get, k_node, "nodename 1-64 N1 3160; requestor 1-48 N1 3001");
  // Level 6 refuses a leading # as well as the level 1 characters, so "#a" gives 3192 here but
  // passes get and update. The two pool names are optional; 15 characters in dpoolname give 3101.
  checkRow(msg_validate_group_add, k_group,
           "groupname 1-48 N6 3192; requestor 1-48 N1 3001; dpoolname 0-14 N1 3101; tpoolname 0-14 N1 3441; "
           "s3002 0-48 R2 3002");
  checkRow(msg_validate_group_delete, k_group, "groupname 1-48 N0 3192; requestor 1-48 N1 3001");
  checkRow(msg_validate_group_get, k_group, "groupname 1-48 N1 3192; requestor 1-48 N1 3001");
  checkRow(msg_validate_group_update, k_group,
           "groupname 1-48 N1 3192; requestor 1-48 N1 3001; dpoolname 0-14 N1 3101; tpoolname 0-14 N1 3441; "
           "s3002 0-48 R2 3002");
  // Everything is optional with form R and level 0, so an empty record passes and so do all the
  // probe characters. What fails is a malformed text or one over its limit, such as 49 characters
  // in groupname. requestor and requestor2 both report 3001.
  checkRow(msg_validate_group_list, k_group,
           "groupname 0-48 R0 3192; requestor 0-48 R0 3001; dpoolname 0-14 R0 3101; tpoolname 0-14 R0 3441; "
           "s3002 0-48 R0 3002; requestor2 0-48 R0 3001");
  checkRow(msg_validate_group_listnodes, k_group, "groupname 1-48 N1 3192; requestor 1-48 N1 3001");
  // adminname is tested last. An empty record gives 3192, one with only groupname 3001, and one
  // that lacks only adminname 3711.
  checkRow(msg_validate_group_assign, k_group,
           "groupname 1-48 N1 3192; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  checkRow(msg_validate_group_unassign, k_group,
           "groupname 1-48 N1 3192; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  // s3846 reports 3711 here, the error of adminname, but 3846 in the update row. Level 2 lets
  // newline, *, ; and ? through and refuses the double quote and 0xD0.
  checkRow(msg_validate_privclass_add, k_privclass,
           "privclassname 1-1021 N2 3845; adminname 0-48 R2 3711; s3846 0-1024 R2 3711; requestor 1-48 N1 3001; "
           "s3002 0-48 R2 3002");
  checkRow(msg_validate_privclass_delete, k_privclass, "privclassname 1-1021 N0 3845; requestor 1-48 N1 3001");
  checkRow(msg_validate_privclass_get, k_privclass, "privclassname 1-1021 N1 3845; requestor 1-48 N1 3001");
  checkRow(msg_validate_privclass_update, k_privclass,
           "privclassname 1-1021 N1 3845; s3846 0-1024 R2 3846; requestor 1-48 N1 3001; adminname 0-48 R2 3711; "
           "s3002 0-48 R2 3002");
  checkRow(msg_validate_privclass_list, k_privclass,
           "privclassname 0-1021 R0 3845; s3846 0-1024 R0 3846; adminname 0-48 R0 3711; requestor 0-48 R0 3001; "
           "s3002 0-48 R0 3002");
  checkRow(msg_validate_privclass_listprivileges, k_privclass,
           "privclassname 1-1021 N1 3845; requestor 1-48 N1 3001");
  // Assign and unassign allow 1024 characters in privclassname, where the rows above stop at 1021.
  // Their requestor is optional and comes last.
  checkRow(msg_validate_privclass_assign, k_privclass,
           "privclassname 1-1024 N1 3845; adminname 1-48 N1 3711; requestor 0-48 R0 3001");
  checkRow(msg_validate_privclass_unassign, k_privclass,
           "privclassname 1-1024 N1 3845; adminname 1-48 N1 3711; requestor 0-48 R0 3001");
  // privilegename and s3848 share error 3848 but have limits of 45 and 1024. Form R allows blanks
  // in privilegename; privclassname has the same level 2 with form N and refuses them.
  checkRow(msg_validate_privilege_add, k_privilege,
           "privilegename 1-45 R2 3848; privclassname 0-1024 N2 3845; s3848 0-1024 R2 3848; s3881 0-48 R2 3881; "
           "s3882 0-48 R2 3882; requestor 1-48 N1 3001; s3002 0-48 R2 3002");
  // Delete, get and update test this name exactly as add does, unlike the group rows, where the
  // level goes from 6 in add to 0 in delete.
  checkRow(msg_validate_privilege_delete, k_privilege, "privilegename 1-45 R2 3848; requestor 1-48 N1 3001");
  checkRow(msg_validate_privilege_get, k_privilege, "privilegename 1-45 R2 3848; requestor 1-48 N1 3001");
  checkRow(msg_validate_privilege_update, k_privilege,
           "privilegename 1-45 R2 3848; privclassname 0-1024 N2 3845; s3848 0-1024 R2 3848; s3881 0-48 R2 3881; "
           "s3882 0-48 R2 3882; requestor 1-48 N1 3001; s3002 0-48 R2 3002");
  checkRow(msg_validate_privilege_list, k_privilege,
           "privilegename 0-45 R0 3848; privclassname 0-1024 N0 3845; s3848 0-1024 R0 3848; s3881 0-48 R0 3881; "
           "s3882 0-48 R0 3882; requestor 0-48 R0 3001; s3002 0-48 R0 3002");
  // 48 characters are allowed here against 45 in the rows above, so a name of 46 passes assign and
  // fails add. privclassname, optional in add, is mandatory.
  checkRow(msg_validate_privilege_assign, k_privilege,
           "privilegename 1-48 R2 3848; privclassname 1-1024 N2 3845; requestor 1-48 N1 3001");
  checkRow(msg_validate_privilege_unassign, k_privilege,
           "privilegename 1-48 R2 3848; privclassname 1-1024 N2 3845; requestor 1-48 N1 3001");
  // Level 10 has the same marks as level 6 in kProbes: the level 1 characters and a leading #.
  // s3842 may be absent here, while assign and unassign require it.
  checkRow(msg_validate_admingroup_add, k_admingroup,
           "admingroupname 1-48 N10 3841; s3842 0-48 R2 3842; requestor 1-48 N1 3001; s3002 0-48 R2 3002");
  checkRow(msg_validate_admingroup_delete, k_admingroup, "admingroupname 1-48 N0 3841; requestor 1-48 N1 3001");
  checkRow(msg_validate_admingroup_get, k_admingroup, "admingroupname 1-48 N1 3841; requestor 1-48 N1 3001");
  checkRow(msg_validate_admingroup_update, k_admingroup,
           "admingroupname 1-48 N1 3841; requestor 1-48 N1 3001; s3842 0-48 R2 3842; s3002 0-48 R2 3002");
  checkRow(msg_validate_admingroup_list, k_admingroup,
           "admingroupname 0-48 R0 3841; s3842 0-48 R0 3842; requestor 0-48 R0 3001; s3002 0-48 R0 3002");
  checkRow(msg_validate_admingroup_listadmins, k_admingroup, "admingroupname 1-48 N1 3841; requestor 1-48 N1 3001");
  checkRow(msg_validate_admingroup_listresources, k_admingroup,
           "admingroupname 1-48 N1 3841; requestor 1-48 N1 3001");
  // The requestor is optional and tested last, so a record with the two names alone passes.
  checkRow(msg_validate_admingroup_assign, k_admingroup,
           "admingroupname 1-48 N1 3841; s3842 1-48 N1 3842; requestor 0-48 R0 3001");
  checkRow(msg_validate_admingroup_unassign, k_admingroup,
           "admingroupname 1-48 N1 3841; s3842 1-48 N1 3842; requestor 0-48 R0 3001");
  // The admingroupx rows repeat those of admingroup, and add, update and list end with s3836 as
  // well. It takes any characters up to 4096, and as the last check it decides only when all the
  // others pass.
  checkRow(msg_validate_admingroupx_add, k_admingroupx,
           "admingroupname 1-48 N10 3841; s3842 0-48 R2 3842; requestor 1-48 N1 3001; s3002 0-48 R2 3002; "
           "s3836 0-4096 R0 3836");
  checkRow(msg_validate_admingroupx_delete, k_admingroupx, "admingroupname 1-48 N0 3841; requestor 1-48 N1 3001");
  checkRow(msg_validate_admingroupx_get, k_admingroupx, "admingroupname 1-48 N1 3841; requestor 1-48 N1 3001");
  checkRow(msg_validate_admingroupx_update, k_admingroupx,
           "admingroupname 1-48 N1 3841; requestor 1-48 N1 3001; s3842 0-48 R2 3842; s3002 0-48 R2 3002; "
           "s3836 0-4096 R0 3836");
  checkRow(msg_validate_admingroupx_list, k_admingroupx,
           "admingroupname 0-48 R0 3841; s3842 0-48 R0 3842; requestor 0-48 R0 3001; s3002 0-48 R0 3002; "
           "s3836 0-4096 R0 3836");
  checkRow(msg_validate_admingroupx_listadmins, k_admingroupx, "admingroupname 1-48 N1 3841; requestor 1-48 N1 3001");
  checkRow(msg_validate_admingroupx_listresources, k_admingroupx,
           "admingroupname 1-48 N1 3841; requestor 1-48 N1 3001");
  checkRow(msg_validate_admingroupx_assign, k_admingroupx,
           "admingroupname 1-48 N1 3841; s3842 1-48 N1 3842; requestor 0-48 R0 3001");
  checkRow(msg_validate_admingroupx_unassign, k_admingroupx,
           "admingroupname 1-48 N1 3841; s3842 1-48 N1 3842; requestor 0-48 R0 3001");
  // The password may be absent, and form R lets it contain blanks. A ? in it gives 3712, but only
  // once adminname and requestor have passed.
  checkRow(msg_validate_admin_add, k_admin,
           "adminname 1-48 N10 3711; requestor 1-48 N1 3001; password 0-14 R1 3712; s3002 0-48 R2 3002");
  checkRow(msg_validate_admin_delete, k_admin, "adminname 1-48 N0 3711; requestor 1-48 N1 3001");
  checkRow(msg_validate_admin_get, k_admin, "adminname 1-48 N1 3711; requestor 1-48 N1 3001");
  checkRow(msg_validate_admin_update, k_admin,
           "adminname 1-48 N1 3711; requestor 1-48 N1 3001; password 0-14 R1 3712; s3002 0-48 R2 3002");
  checkRow(msg_validate_admin_list, k_admin,
           "adminname 0-48 R0 3711; requestor 0-48 R0 3001; password 0-14 R0 3712; s3002 0-48 R0 3002");
  checkRow(msg_validate_admin_listresources, k_admin, "adminname 1-48 N1 3711; requestor 1-48 N1 3001");
  // The password stays optional even here: a request without one gives 0, one with 15 characters
  // 3712.
  checkRow(msg_validate_admin_changepwd, k_admin,
           "adminname 1-48 N1 3711; requestor 1-48 N1 3001; password 0-14 R1 3712");
  // Same rows as for admin, with s3837 as a last check in add, update and list.
  checkRow(msg_validate_adminx_add, k_adminx,
           "adminname 1-48 N10 3711; requestor 1-48 N1 3001; password 0-14 R1 3712; s3002 0-48 R2 3002; "
           "s3837 0-4096 R0 3837");
  checkRow(msg_validate_adminx_delete, k_adminx, "adminname 1-48 N0 3711; requestor 1-48 N1 3001");
  checkRow(msg_validate_adminx_get, k_adminx, "adminname 1-48 N1 3711; requestor 1-48 N1 3001");
  checkRow(msg_validate_adminx_update, k_adminx,
           "adminname 1-48 N1 3711; requestor 1-48 N1 3001; password 0-14 R1 3712; s3002 0-48 R2 3002; "
           "s3837 0-4096 R0 3837");
  checkRow(msg_validate_adminx_list, k_adminx,
           "adminname 0-48 R0 3711; requestor 0-48 R0 3001; password 0-14 R0 3712; s3002 0-48 R0 3002; "
           "s3837 0-4096 R0 3837");
  checkRow(msg_validate_adminx_listresources, k_adminx, "adminname 1-48 N1 3711; requestor 1-48 N1 3001");
  checkRow(msg_validate_adminx_changepwd, k_adminx,
           "adminname 1-48 N1 3711; requestor 1-48 N1 3001; password 0-14 R1 3712");
  // Both names are mandatory, and adminname is tested first: an empty record gives 3711, one with
  // only adminname 3841. The requestor comes third.
  checkRow(msg_validate_admin2_add, k_admin2,
           "adminname 1-48 N10 3711; admingroupname 1-48 N10 3841; requestor 1-48 N1 3001; password 0-14 R1 3712; "
           "privclassname 0-1024 R2 3845; s3002 0-48 R2 3002");
  checkRow(msg_validate_admin2_delete, k_admin2, "adminname 1-48 N0 3711; requestor 1-48 N1 3001");
  checkRow(msg_validate_admin2_get, k_admin2, "adminname 1-48 N1 3711; requestor 1-48 N1 3001");
  // An update may leave admingroupname out, but one that is given is tested at level 10 as in add,
  // so "#a" still gives 3841.
  checkRow(msg_validate_admin2_update, k_admin2,
           "adminname 1-48 N1 3711; admingroupname 0-48 N10 3841; requestor 1-48 N1 3001; password 0-14 R1 3712; "
           "privclassname 0-1024 R2 3845; s3002 0-48 R2 3002");
  checkRow(msg_validate_admin2_list, k_admin2,
           "adminname 0-48 R0 3711; admingroupname 0-48 R0 3841; requestor 0-48 R0 3001; password 0-14 R0 3712; "
           "privclassname 0-1024 R0 3845; s3002 0-48 R0 3002");
  // privclassname is tested before the requestor. With R0 only its length or a misplaced NUL can
  // fail it.
  checkRow(msg_validate_admin2_listprivileges, k_admin2,
           "adminname 1-48 N1 3711; privclassname 0-1024 R0 3845; requestor 1-48 N1 3001");
  checkRow(msg_validate_admin2_changepwd, k_admin2,
           "adminname 1-48 N1 3711; requestor 1-48 N1 3001; password 0-14 R1 3712");
  // s3838 ends add, update and list, with any characters up to 4096. The other admin2x rows equal
  // those of admin2.
  checkRow(msg_validate_admin2x_add, k_admin2x,
           "adminname 1-48 N10 3711; admingroupname 1-48 N10 3841; requestor 1-48 N1 3001; password 0-14 R1 3712; "
           "privclassname 0-1024 R2 3845; s3002 0-48 R2 3002; s3838 0-4096 R0 3838");
  checkRow(msg_validate_admin2x_delete, k_admin2x, "adminname 1-48 N0 3711; requestor 1-48 N1 3001");
  checkRow(msg_validate_admin2x_get, k_admin2x, "adminname 1-48 N1 3711; requestor 1-48 N1 3001");
  checkRow(msg_validate_admin2x_update, k_admin2x,
           "adminname 1-48 N1 3711; admingroupname 0-48 N10 3841; requestor 1-48 N1 3001; password 0-14 R1 3712; "
           "privclassname 0-1024 R2 3845; s3002 0-48 R2 3002; s3838 0-4096 R0 3838");
  checkRow(msg_validate_admin2x_list, k_admin2x,
           "adminname 0-48 R0 3711; admingroupname 0-48 R0 3841; requestor 0-48 R0 3001; password 0-14 R0 3712; "
           "privclassname 0-1024 R0 3845; s3002 0-48 R0 3002; s3838 0-4096 R0 3838");
  checkRow(msg_validate_admin2x_listprivileges, k_admin2x,
           "adminname 1-48 N1 3711; privclassname 0-1024 R0 3845; requestor 1-48 N1 3001");
  checkRow(msg_validate_admin2x_changepwd, k_admin2x,
           "adminname 1-48 N1 3711; requestor 1-48 N1 3001; password 0-14 R1 3712");
  // The type is tested before adminname, so an unknown type together with a missing admin name
  // gives 3730 and not 3711. RowsThatDependOnOtherMembers uses this order to tell whether a blank
  // type was tested. Level 11 has the same marks as level 10.
  checkRow(msg_validate_resource_add, k_resource,
           "resourcename 1-48 N11 3729; requestor 1-48 N1 3001; resourcetype known 3730; adminname 1-48 N1 3711; "
           "s3002 0-48 R2 3002");
  // Deleting one entry needs adminname too, at level 0; deleteall does without it. get and getall
  // differ in the same way, at level 1.
  checkRow(msg_validate_resource_delete, k_resource,
           "resourcename 1-48 N0 3729; requestor 1-48 N1 3001; adminname 1-48 N0 3711");
  checkRow(msg_validate_resource_deleteall, k_resource, "resourcename 1-48 N0 3729; requestor 1-48 N1 3001");
  checkRow(msg_validate_resource_get, k_resource,
           "resourcename 1-48 N1 3729; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  checkRow(msg_validate_resource_getall, k_resource, "resourcename 1-48 N1 3729; requestor 1-48 N1 3001");
  // The type is not among these checks, so the byte left at 0 in the record must not matter.
  checkRow(msg_validate_resource_list, k_resource,
           "resourcename 0-48 R0 3729; requestor 0-48 R0 3001; adminname 0-48 R0 3711; s3002 0-48 R0 3002");
  checkRow(msg_validate_jobdef_add, k_jobdef,
           "jobdefname 1-64 N5 3279; requestor 1-48 N1 3001; s3002 0-48 R2 3002; deftext 1-30720 R0 3051");
  checkRow(msg_validate_jobdef_delete, k_jobdef, "jobdefname 1-64 N0 3279; requestor 1-48 N1 3001");
  checkRow(msg_validate_jobdef_get, k_jobdef, "jobdefname 1-64 N1 3279; requestor 1-48 N1 3001");
  checkRow(msg_validate_jobdef_replace, k_jobdef,
           "jobdefname 1-64 N1 3279; requestor 1-48 N1 3001; s3002 0-48 R2 3002; deftext 1-30720 R0 3051");
  checkRow(msg_validate_jobdef_list, k_jobdef, "jobdefname 0-64 R0 3279; requestor 0-48 R0 3001; s3002 0-48 R0 3002");
  checkRow(msg_validate_jobfolder_add, k_jobfolder,
           "jobfoldername 1-48 N5 3840; requestor 1-48 N1 3001; s3002 0-48 R2 3002");
  checkRow(msg_validate_jobfolder_delete, k_jobfolder, "jobfoldername 1-48 N0 3840; requestor 1-48 N1 3001");
  checkRow(msg_validate_jobfolder_get, k_jobfolder, "jobfoldername 1-48 N1 3840; requestor 1-48 N1 3001");
  checkRow(msg_validate_jobfolder_update, k_jobfolder,
           "jobfoldername 1-48 N1 3840; requestor 1-48 N1 3001; s3002 0-48 R2 3002");
  checkRow(msg_validate_jobfolder_list, k_jobfolder,
           "jobfoldername 0-48 R0 3840; requestor 0-48 R0 3001; s3002 0-48 R0 3002; requestor2 0-48 R0 3001");
  checkRow(msg_validate_jobfolder_assign, k_jobfolder,
           "jobfoldername 1-48 N1 3840; requestor 1-48 N1 3001; admingroupname 1-48 N1 3841");
  checkRow(msg_validate_jobfolder_unassign, k_jobfolder,
           "jobfoldername 1-48 N1 3840; requestor 1-48 N1 3001; admingroupname 1-48 N1 3841");
  // The folder name is mandatory although any character passes, and the requestor is optional. In
  // the list row above the name may be missing as well.
  checkRow(msg_validate_jobfolder_listjobs, k_jobfolder, "jobfoldername 1-48 R0 3840; requestor 0-48 R0 3001");
  // Both long texts are mandatory and share 3051, so the number does not tell which was bad. An
  // unknown type together with a bad jobdefname gives 3279 here, since jobdefname comes first.
  checkRow(msg_validate_job_add, k_job,
           "jobname 1-64 N5 3309; requestor 1-48 N1 3001; jobdefname 1-64 N1 3279; jobtype known 3310; "
           "s3002 0-48 R2 3002; globaltext 1-30720 R0 3051; desttext 1-30720 R0 3051");
  checkRow(msg_validate_job_delete, k_job, "jobname 1-64 N0 3309; requestor 1-48 N1 3001; jobtype known 3310");
  checkRow(msg_validate_job_get, k_job, "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310");
  // jobdefname becomes optional and moves behind the type, so a bad type and a bad jobdefname
  // together give 3310. Both long texts are still mandatory.
  checkRow(msg_validate_job_replace, k_job,
           "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310; jobdefname 0-64 N1 3279; "
           "s3002 0-48 R2 3002; globaltext 1-30720 R0 3051; desttext 1-30720 R0 3051");
  checkRow(msg_validate_job_list, k_job,
           "jobname 0-64 R0 3309; requestor 0-48 R0 3001; jobdefname 0-64 R0 3279; s3002 0-48 R0 3002; "
           "requestor2 0-48 R0 3001");
  checkRow(msg_validate_job_getglobal, k_job, "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310");
  checkRow(msg_validate_job_getdest, k_job, "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310");
  // Only the text being replaced is tested: a missing desttext does not matter to repglobal, nor a
  // missing globaltext to repdest.
  checkRow(msg_validate_job_repglobal, k_job,
           "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310; globaltext 1-30720 R0 3051");
  checkRow(msg_validate_job_repdest, k_job,
           "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310; desttext 1-30720 R0 3051");
  // The type is not tested for assign and unassign, so they pass with the type byte still 0.
  checkRow(msg_validate_job_assign, k_job, "jobname 1-64 N1 3309; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  checkRow(msg_validate_job_unassign, k_job, "jobname 1-64 N1 3309; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  // jobfoldername comes right after jobname. It is mandatory in add at level 5 and in replace at
  // level 1, and optional in update and list.
  checkRow(msg_validate_job2_add, k_job2,
           "jobname 1-64 N5 3309; jobfoldername 1-48 N5 3840; requestor 1-48 N1 3001; jobdefname 1-64 N1 3279; "
           "jobtype known 3310; s3002 0-48 R2 3002; globaltext 1-30720 R0 3051; desttext 1-30720 R0 3051");
  checkRow(msg_validate_job2_delete, k_job2, "jobname 1-64 N0 3309; requestor 1-48 N1 3001; jobtype known 3310");
  checkRow(msg_validate_job2_get, k_job2, "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310");
  checkRow(msg_validate_job2_replace, k_job2,
           "jobname 1-64 N1 3309; jobfoldername 1-48 N1 3840; requestor 1-48 N1 3001; jobtype known 3310; "
           "jobdefname 0-64 N1 3279; s3002 0-48 R2 3002; globaltext 1-30720 R0 3051; desttext 1-30720 R0 3051");
  checkRow(msg_validate_job2_list, k_job2,
           "jobname 0-64 R0 3309; jobfoldername 0-48 R0 3840; requestor 0-48 R0 3001; jobdefname 0-64 R0 3279; "
           "s3002 0-48 R0 3002; requestor2 0-48 R0 3001");
  checkRow(msg_validate_job2_getglobal, k_job2, "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310");
  checkRow(msg_validate_job2_getdest, k_job2, "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310");
  checkRow(msg_validate_job2_repglobal, k_job2,
           "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310; globaltext 1-30720 R0 3051");
  checkRow(msg_validate_job2_repdest, k_job2,
           "jobname 1-64 N1 3309; requestor 1-48 N1 3001; jobtype known 3310; desttext 1-30720 R0 3051");
  checkRow(msg_validate_job2_assign, k_job2, "jobname 1-64 N1 3309; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  checkRow(msg_validate_job2_unassign, k_job2,
           "jobname 1-64 N1 3309; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  // The job rows above have no counterpart to this update. It tests neither the type nor the long
  // texts.
  checkRow(msg_validate_job2_update, k_job2,
           "jobname 1-64 N1 3309; jobfoldername 0-48 N1 3840; requestor 1-48 N1 3001; s3002 0-48 R2 3002");
  // Level 12 lets a leading # through, which levels 3 to 11 refuse, so "#a" is accepted as a
  // preference name.
  checkRow(msg_validate_preference_add, k_preference,
           "preferencename 1-48 N12 3349; requestor 1-48 N1 3001; s3350 0-1024 R2 3350; s3002 0-48 R2 3002");
  checkRow(msg_validate_preference_delete, k_preference, "preferencename 1-48 N0 3349; requestor 1-48 N1 3001");
  checkRow(msg_validate_preference_get, k_preference, "preferencename 1-48 N1 3349; requestor 1-48 N1 3001");
  checkRow(msg_validate_preference_replace, k_preference,
           "preferencename 1-48 N1 3349; requestor 1-48 N1 3001; s3350 0-1024 R2 3350; s3002 0-48 R2 3002");
  checkRow(msg_validate_preference_list, k_preference,
           "preferencename 0-48 R0 3349; requestor 0-48 R0 3001; s3350 0-1024 R0 3350; s3002 0-48 R0 3002");
  // The name may have 68 characters, 4 more than jobdefname. Apart from that and error 3379 the
  // five rows are those of jobdef.
  checkRow(msg_validate_seldir_add, k_seldir,
           "seldirname 1-68 N5 3379; requestor 1-48 N1 3001; s3002 0-48 R2 3002; deftext 1-30720 R0 3051");
  checkRow(msg_validate_seldir_delete, k_seldir, "seldirname 1-68 N0 3379; requestor 1-48 N1 3001");
  checkRow(msg_validate_seldir_get, k_seldir, "seldirname 1-68 N1 3379; requestor 1-48 N1 3001");
  checkRow(msg_validate_seldir_replace, k_seldir,
           "seldirname 1-68 N1 3379; requestor 1-48 N1 3001; s3002 0-48 R2 3002; deftext 1-30720 R0 3051");
  checkRow(msg_validate_seldir_list, k_seldir, "seldirname 0-68 R0 3379; requestor 0-48 R0 3001; s3002 0-48 R0 3002");
  // The requestor is tested first here and in the command and catalog rows below, so an empty
  // record gives 3001 and not 3975.
  checkRow(msg_validate_todo_add, k_todo,
           "requestor 1-48 N1 3001; s3002 0-48 R2 3002; s3975 1-48 N1 3975; s3978 0-64 R2 3978; "
           "s3982 0-30720 R0 3982");
  checkRow(msg_validate_todo_delete, k_todo, "requestor 1-48 N1 3001; s3975 1-48 N1 3975");
  checkRow(msg_validate_todo_get, k_todo, "requestor 1-48 N1 3001; s3975 1-48 N1 3975");
  checkRow(msg_validate_todo_update, k_todo,
           "requestor 1-48 N1 3001; s3002 0-48 R2 3002; s3975 1-48 N1 3975; s3978 0-64 R2 3978; "
           "s3982 0-30720 R0 3982");
  // Unlike in the list rows for groups or jobs, the requestor stays mandatory with N1. The other
  // four texts are optional with level 0.
  checkRow(msg_validate_todo_list, k_todo,
           "requestor 1-48 N1 3001; s3002 0-48 R0 3002; s3975 0-48 R0 3975; s3978 0-64 R0 3978; "
           "s3982 0-30720 R0 3982");
  // s3586 is mandatory for add and optional for update, and form R allows blanks in it both times.
  // The list row drops the character tests for both texts.
  checkRow(msg_validate_command_add, k_command, "requestor 1-48 N1 3001; s3586 1-48 R1 3586; s3587 0-32 R1 3587");
  checkRow(msg_validate_command_delete, k_command, "requestor 1-48 N1 3001");
  checkRow(msg_validate_command_get, k_command, "requestor 1-48 N1 3001");
  checkRow(msg_validate_command_update, k_command, "requestor 1-48 N1 3001; s3586 0-48 R1 3586; s3587 0-32 R1 3587");
  checkRow(msg_validate_command_list, k_command, "requestor 1-48 N1 3001; s3586 0-48 R0 3586; s3587 0-32 R0 3587");
  // Apart from the requestor all texts are optional and take any characters, so a count or a
  // malformed text is what can fail them: 7 characters in volumename give 3069. listdeletedfiles,
  // listfiles and listchunks have the same row.
  checkRow(msg_validate_catalog_createdeletedfilelist, k_catalog,
           "requestor 1-48 N1 3001; jobname 0-64 R0 3309; nodename 0-64 R0 3160; s3562 0-48 R0 3562; "
           "volumename 0-6 R0 3069; s3563 0-4096 R0 3563");
  checkRow(msg_validate_catalog_listdeletedfiles, k_catalog,
           "requestor 1-48 N1 3001; jobname 0-64 R0 3309; nodename 0-64 R0 3160; s3562 0-48 R0 3562; "
           "volumename 0-6 R0 3069; s3563 0-4096 R0 3563");
  checkRow(msg_validate_catalog_listoffsite, k_catalog, "requestor 1-48 N1 3001");
  // The requestor is mandatory but has form R and level 0, so "a b" passes here and fails in the
  // other catalog rows.
  checkRow(msg_validate_catalog_list, k_catalog,
           "requestor 1-48 R0 3001; jobname 0-64 R0 3309; nodename 0-64 R0 3160; s3562 0-48 R0 3562");
  // With one check in the row, the other members are absent in all the records, so the validator
  // has to accept a request that holds nothing but a requestor.
  checkRow(msg_validate_catalog_listjobs, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_listvolumes, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_listnodes, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_listdisks, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_listfiles, k_catalog,
           "requestor 1-48 N1 3001; jobname 0-64 R0 3309; nodename 0-64 R0 3160; s3562 0-48 R0 3562; "
           "volumename 0-6 R0 3069; s3563 0-4096 R0 3563");
  checkRow(msg_validate_catalog_delete, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_undelete, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_update, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_condense, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_reverse, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_check, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_get, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_listdeleted, k_catalog, "requestor 1-48 N1 3001");
  checkRow(msg_validate_catalog_listchunks, k_catalog,
           "requestor 1-48 N1 3001; jobname 0-64 R0 3309; nodename 0-64 R0 3160; s3562 0-48 R0 3562; "
           "volumename 0-6 R0 3069; s3563 0-4096 R0 3563");
  checkRow(msg_validate_catalog_expirejobs, k_catalog, "requestor 1-48 N1 3001; nodename 0-64 R0 3160");
  // Form R allows a blank in volumename here; cancelall has form N and refuses it. In both only
  // the requestor is mandatory.
  checkRow(msg_validate_tapevolume_listfiles, k_tapevolume,
           "volumename 0-6 R1 3069; requestor 1-48 N1 3001; jobname 0-64 R1 3309");
  checkRow(msg_validate_tapevolume_cancelall, k_tapevolume,
           "volumename 0-6 N1 3069; requestor 1-48 N1 3001; tpoolname 0-14 N1 3441; devicename 0-14 N1 3129");
  checkRow(msg_validate_tapevolume_delete, k_tapevolume, "volumename 1-6 N0 3069; requestor 1-48 N1 3001");
  checkRow(msg_validate_tapevolume_get, k_tapevolume,
           "volumename 1-6 N1 3069; requestor 1-48 N1 3001; requestor2 0-48 R0 3001");
  // An unknown job type gives 3078, not the 3310 of the job rows. It is tested before dpoolname
  // and devicename, so it wins over a missing devicename.
  checkRow(msg_validate_tapevolume_catalog, k_tapevolume,
           "volumename 1-6 N1 3069; requestor 1-48 N1 3001; jobtype known 3078; dpoolname 0-14 N1 3101; "
           "devicename 1-14 N1 3129");
  // tpoolname and devicename are mandatory here, while cancelall and cancel leave both optional.
  // s3080 has the same limits as volumename and reports its own error.
  checkRow(msg_validate_tapevolume_switch, k_tapevolume,
           "volumename 1-6 N1 3069; requestor 1-48 N1 3001; s3080 1-6 N1 3080; s3086 0-14 N1 3086; "
           "tpoolname 1-14 N1 3441; devicename 1-14 N1 3129");
  // still_available and unmounted have the same row. An empty record gives 3069, with a volume
  // 3001, and with a requestor as well 3129.
  checkRow(msg_validate_tapevolume_mounted, k_tapevolume,
           "volumename 1-6 N1 3069; requestor 1-48 N1 3001; devicename 1-14 N1 3129");
  checkRow(msg_validate_tapevolume_still_available, k_tapevolume,
           "volumename 1-6 N1 3069; requestor 1-48 N1 3001; devicename 1-14 N1 3129");
  checkRow(msg_validate_tapevolume_unmounted, k_tapevolume,
           "volumename 1-6 N1 3069; requestor 1-48 N1 3001; devicename 1-14 N1 3129");
  checkRow(msg_validate_tapevolume_cancel, k_tapevolume,
           "volumename 0-6 N1 3069; requestor 1-48 N1 3001; tpoolname 0-14 N1 3441; devicename 0-14 N1 3129");
  checkRow(msg_validate_tapevolume_check, k_tapevolume,
           "volumename 1-6 N1 3069; requestor 1-48 N1 3001; tpoolname 1-14 N1 3441");
  checkRow(msg_validate_tapevolume_labelled, k_tapevolume, "volumename 1-6 N1 3069; requestor 1-48 N1 3001");
  checkRow(msg_validate_tapevolume_listjobs, k_tapevolume,
           "volumename 0-6 R1 3069; requestor 1-48 N1 3001; jobname 0-64 R1 3309; devicename 0-14 R1 3129");
  // Duplicate and error do not test the requestor. They differ in s3080, mandatory for the first
  // and optional for the second.
  checkRow(msg_validate_tapevolume_duplicate, k_tapevolume,
           "volumename 1-6 N1 3069; s3080 1-6 N1 3080; s3086 0-14 N1 3086");
  checkRow(msg_validate_tapevolume_error, k_tapevolume,
           "volumename 1-6 N1 3069; s3080 0-6 N1 3080; s3086 0-14 N1 3086");
  // Both texts are optional, so an empty record passes, but a nodename that is given may hold no
  // blank and none of the level 1 characters.
  checkRow(msg_validate_tapevolume_getdbtapes, k_tapevolume, "nodename 0-64 N1 3160; s3562 0-48 R0 3562");
  checkRow(msg_validate_tapepool_delete, k_tapepool, "tpoolname 1-14 N0 3441; requestor 1-48 N1 3001");
  checkRow(msg_validate_tapepool_get, k_tapepool, "tpoolname 1-14 N1 3441; requestor 1-48 N1 3001");
  checkRow(msg_validate_tapepool_listtapes, k_tapepool, "tpoolname 1-14 N1 3441; requestor 1-48 N1 3001");
  checkRow(msg_validate_tapepool_getfreetape, k_tapepool, "tpoolname 1-14 N1 3441; requestor 1-48 N1 3001");
  checkRow(msg_validate_tapepool_assign, k_tapepool,
           "tpoolname 1-14 N1 3441; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  checkRow(msg_validate_tapepool_unassign, k_tapepool,
           "tpoolname 1-14 N1 3441; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  checkRow(msg_validate_devicepool_delete, k_devicepool, "dpoolname 1-14 N0 3101; requestor 1-48 N1 3001");
  checkRow(msg_validate_devicepool_get, k_devicepool, "dpoolname 1-14 N1 3101; requestor 1-48 N1 3001");
  checkRow(msg_validate_devicepool_listdevices, k_devicepool, "dpoolname 1-14 N1 3101; requestor 1-48 N1 3001");
  checkRow(msg_validate_devicepool_assign, k_devicepool,
           "dpoolname 1-14 N1 3101; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  checkRow(msg_validate_devicepool_unassign, k_devicepool,
           "dpoolname 1-14 N1 3101; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  checkRow(msg_validate_jukebox_delete, k_jukebox, "jukeboxname 1-14 N0 3651; requestor 1-48 N1 3001");
  checkRow(msg_validate_jukebox_get, k_jukebox, "jukeboxname 1-14 N1 3651; requestor 1-48 N1 3001");
  checkRow(msg_validate_jukebox_listdevices, k_jukebox, "jukeboxname 1-14 N1 3651; requestor 1-48 N1 3001");
  // tpoolname is optional and has form R, so a blank in it passes, whereas the tape volume rows
  // for cancel and check refuse one.
  checkRow(msg_validate_jukebox_listtapes, k_jukebox,
           "jukeboxname 1-14 N1 3651; requestor 1-48 N1 3001; tpoolname 0-14 R1 3441");
  checkRow(msg_validate_jukebox_assign, k_jukebox,
           "jukeboxname 1-14 N1 3651; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  checkRow(msg_validate_jukebox_unassign, k_jukebox,
           "jukeboxname 1-14 N1 3651; requestor 1-48 N1 3001; adminname 1-48 N1 3711");
  checkRow(msg_validate_device_delete, k_device, "devicename 1-14 N0 3129; requestor 1-48 N1 3001");
  checkRow(msg_validate_device_get, k_device, "devicename 1-14 N1 3129; requestor 1-48 N1 3001");
  checkRow(msg_validate_device_used, k_device, "devicename 1-14 N1 3129; requestor 1-48 N1 3001");
  checkRow(msg_validate_device_cleaned, k_device, "devicename 1-14 N1 3129; requestor 1-48 N1 3001");
  // Level 8 refuses @ on top of what level 6 refuses, so "a@" gives 3129 here but passes get.
  // dpoolname is tested before the requestor. The media type must be one of the loaded ones, and a
  // missing type gives 3132 as well.
  checkRow(msg_validate_device_add, k_device,
           "devicename 1-14 N8 3129; dpoolname 1-14 N1 3101; requestor 1-48 N1 3001; s3130 1-64 N1 3130; "
           "s3131 1-48 R1 3131; mediatype known 3132; s3002 0-48 R2 3002; s3140 0-64 R2 3140; s3141 0-4096 R0 3141");
  // known-if-given accepts the record without a media type that violations() makes and refuses the
  // one with XYZ, which gives 3132.
  checkRow(msg_validate_device_list, k_device,
           "devicename 0-14 R0 3129; requestor 0-48 R0 3001; dpoolname 0-14 R0 3101; s3130 0-64 R0 3130; "
           "s3131 0-48 R0 3131; mediatype known-if-given 3132; s3002 0-48 R0 3002; s3140 0-64 R0 3140; "
           "s3141 0-4096 R0 3141; requestor2 0-48 R0 3001");
  // The error for an unknown media type depends on the record: 3654 here, 3132 for a device, 3103
  // for a device pool, 3072 for a tape volume to be added and 3443 for a tape pool.
  checkRow(msg_validate_jukebox_add, k_jukebox,
           "jukeboxname 1-14 N9 3651; requestor 1-48 N1 3001; jukeboxtype known 3652; mediatype known 3654; "
           "s3656 1-48 R1 3656; s3657 1-64 N1 3657; s3658 0-48 N1 3658; s3002 0-48 R2 3002; s3675 0-64 R2 3675; "
           "s3676 0-4096 R0 3676");
  // Both types are tested only when given, s3656 and s3657 become optional, and the name goes from
  // level 9 to level 1.
  checkRow(msg_validate_jukebox_update, k_jukebox,
           "jukeboxname 1-14 N1 3651; requestor 1-48 N1 3001; jukeboxtype known-if-given 3652; "
           "mediatype known-if-given 3654; s3656 0-48 R1 3656; s3657 0-64 N1 3657; s3658 0-48 N1 3658; "
           "s3002 0-48 R2 3002; s3675 0-64 R2 3675; s3676 0-4096 R0 3676");
  // requestor2 has level 1 here, so a ? in it gives 3001, while the same character passes in
  // requestor. The other list rows with a requestor2 keep it at level 0.
  checkRow(msg_validate_jukebox_list, k_jukebox,
           "jukeboxname 0-14 R0 3651; requestor 0-48 R0 3001; jukeboxtype known-if-given 3652; "
           "mediatype known-if-given 3654; s3656 0-48 R0 3656; s3657 0-64 R0 3657; s3658 0-48 R0 3658; "
           "s3002 0-48 R0 3002; requestor2 0-48 R1 3001; s3675 0-64 R0 3675; s3676 0-4096 R0 3676");
  // An unknown jukebox type gives 3652 as in the jukebox rows, but an unknown media type gives
  // 3103 and not 3654.
  checkRow(msg_validate_devicepool_update, k_devicepool,
           "dpoolname 1-14 N1 3101; requestor 1-48 N1 3001; jukeboxtype known-if-given 3652; "
           "mediatype known-if-given 3103; s3656 0-48 R1 3656; nodename 0-64 N1 3160; s3105 0-48 N1 3105; "
           "s3002 0-48 R2 3002; s3142 0-64 R2 3142; s3143 0-4096 R0 3143");
  checkRow(msg_validate_devicepool_list, k_devicepool,
           "dpoolname 0-14 R0 3101; requestor 0-48 R0 3001; jukeboxtype known-if-given 3652; "
           "mediatype known-if-given 3103; s3656 0-48 R0 3656; nodename 0-64 R0 3160; s3105 0-48 R0 3105; "
           "s3002 0-48 R0 3002; requestor2 0-48 R0 3001; s3142 0-64 R0 3142; s3143 0-4096 R0 3143");
  // Level 4 refuses < > and a leading # in the name. s3070 and s3071 must be above 0: the valid
  // record holds 1 in each, the failing ones 0. Both are tested before the media type, so 0 in
  // s3070 wins over a missing type.
  checkRow(msg_validate_tapevolume_add, k_tapevolume,
           "volumename 1-6 N4 3069; tpoolname 1-14 N1 3441; requestor 1-48 N1 3001; s3070 above-0 3070; "
           "s3071 above-0 3071; mediatype known 3072; jukeboxname 0-14 R1 3651; s3082 0-8 R1 3082; "
           "s3002 0-48 R2 3002");
  // s3070 and s3071 are not tested on update, so both may stay 0, and the pool and the media type
  // become optional.
  checkRow(msg_validate_tapevolume_update, k_tapevolume,
           "volumename 1-6 N1 3069; requestor 1-48 N1 3001; tpoolname 0-14 N1 3441; mediatype known-if-given 3072; "
           "jukeboxname 0-14 R1 3651; s3082 0-8 R1 3082; s3002 0-48 R2 3002");
  checkRow(msg_validate_tapevolume_list, k_tapevolume,
           "volumename 0-6 R0 3069; requestor 0-48 R0 3001; tpoolname 0-14 R0 3441; mediatype known-if-given 3072; "
           "jukeboxname 0-14 R0 3651; s3082 0-8 R0 3082; s3002 0-48 R0 3002; requestor2 0-48 R0 3001");
  // s3442 is a 16-bit number tested before the media type, so a record with 0 there and no type
  // gives 3442 and not 3443. Update has no such test.
  checkRow(msg_validate_tapepool_add, k_tapepool,
           "tpoolname 1-14 N7 3441; requestor 1-48 N1 3001; s3442 above-0 3442; mediatype known 3443; "
           "volumename 0-6 N1 3069; s3002 0-48 R2 3002");
  checkRow(msg_validate_tapepool_update, k_tapepool,
           "tpoolname 1-14 N1 3441; requestor 1-48 N1 3001; mediatype known-if-given 3443; volumename 0-6 N1 3069; "
           "s3002 0-48 R2 3002");
  checkRow(msg_validate_tapepool_list, k_tapepool,
           "tpoolname 0-14 R0 3441; requestor 0-48 R0 3001; mediatype known-if-given 3443; volumename 0-6 R0 3069; "
           "s3002 0-48 R0 3002; requestor2 0-48 R0 3001");
  // Condense and repair alternate for the same object, and each wants a requestor and nothing
  // else. Written in pairs, the rows show which objects have only one of the two: admin2 and
  // jobfolder occur with condense alone.
  checkRow(msg_validate_condense_all, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_all, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_node, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_node, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_tapepool, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_tapepool, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_tapevolume, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_tapevolume, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_chunk, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_chunk, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_job, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_job, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_jobdef, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_jobdef, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_seldir, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_seldir, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_jobstat, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_jobstat, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_preference, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_preference, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_devicepool, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_devicepool, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_device, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_device, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_jobckpt, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_jobckpt, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_catalog, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_catalog, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_file, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_file, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_volstat, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_volstat, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_group, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_group, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_admin, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_admin, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_resource, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_resource, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_admin2, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_jobfolder, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_map, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_map, k_repair, "requestor 1-48 N1 3001");
  checkRow(msg_validate_condense_todo, k_condense, "requestor 1-48 N1 3001");
  checkRow(msg_validate_repair_todo, k_repair, "requestor 1-48 N1 3001");
  // Called directly here, since no route in the dispatcher test leads to it. The four other query
  // validators have the same row. N1 on s3790 means that even this text of up to 4096 characters
  // may hold no blank.
  checkRow(msg_validate_query_gen, k_query,
           "requestor 1-48 N1 3001; s3782 0-48 N1 3782; s3783 0-64 N1 3783; s3789 0-48 N1 3789; "
           "s3790 0-4096 N1 3790");
  checkRow(msg_validate_query_dbtable, k_query,
           "requestor 1-48 N1 3001; s3782 0-48 N1 3782; s3783 0-64 N1 3783; s3789 0-48 N1 3789; "
           "s3790 0-4096 N1 3790");
  checkRow(msg_validate_query_dboptions, k_query,
           "requestor 1-48 N1 3001; s3782 0-48 N1 3782; s3783 0-64 N1 3783; s3789 0-48 N1 3789; "
           "s3790 0-4096 N1 3790");
  checkRow(msg_validate_query_condense, k_query,
           "requestor 1-48 N1 3001; s3782 0-48 N1 3782; s3783 0-64 N1 3783; s3789 0-48 N1 3789; "
           "s3790 0-4096 N1 3790");
  checkRow(msg_validate_query_dbinfo, k_query,
           "requestor 1-48 N1 3001; s3782 0-48 N1 3782; s3783 0-64 N1 3783; s3789 0-48 N1 3789; "
           "s3790 0-4096 N1 3790");
  // One validator serves a whole run of codes, 3820 to 3830 in the dispatcher test. s3776 may be
  // 4096 characters long but may hold no blank, *, ; or ?.
  checkRow(msg_validate_set_gen, k_set, "requestor 1-48 N1 3001; s3775 0-48 N1 3775; s3776 0-4096 N1 3776");
}

// Each row begins with maptype=n, so the same seven validators are held against rows for the types
// 0 to 16. The rows are written out in full even where types agree, so that a rule can be changed
// for one type alone.
TEST_F(RequestValidators, MapMembersOverTheRowsOfEachMapType) {
  // For type 0 only the requestor is mandatory. Error 3884 can come from s3884 or from s3884b,
  // 3885 and 3886 from either of their pairs.
  checkRow(msg_validate_map_add, k_map,
           "maptype=0; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3914 0-128 R2 3914");
  // On delete the six paired members go down to level 0, which leaves the blank as the only
  // refused character, and s3914 takes any. s3887 and s3909 to s3913 are not tested.
  checkRow(msg_validate_map_delete, k_map,
           "maptype=0; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  // The delete row with s3887 added at the end.
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=0; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  // The levels are those of add again: 5 for s3886, 3 for s3884 and 2 for s3885. "a/" is therefore
  // refused in the first two, with 3886 and 3884, and accepted in s3885.
  checkRow(msg_validate_map_get, k_map,
           "maptype=0; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=0; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  // list and listdeleted agree here, and this row holds for all the types but 12. The paired
  // members stand at level 0, s3887 and s3909 to s3914 at level 2.
  checkRow(msg_validate_map_list, k_map,
           "maptype=0; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=0; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // Type 1 differs from type 0 in add alone, where all six paired members are mandatory. With
  // nothing but a requestor the result is 3884, since s3884 is the first of them in the row.
  checkRow(msg_validate_map_add, k_map,
           "maptype=1; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 1-64 N3 3884; s3885 1-48 N2 3885; s3884b 1-64 N3 3884; "
           "s3885b 1-48 N2 3885; s3886 1-64 N5 3886; s3886b 1-64 N5 3886; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=1; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=1; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_get, k_map,
           "maptype=1; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=1; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=1; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=1; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // Type 2 wants s3886 and s3886b in add, delete, undelete, get and update. The two lists still
  // accept a record without them.
  checkRow(msg_validate_map_add, k_map,
           "maptype=2; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 1-64 N5 3886; s3886b 1-64 N5 3886; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=2; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3886b 1-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  // s3885 is not in this row, so undelete does not test it although delete does.
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=2; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3886b 1-64 N0 3886; s3884 0-64 N0 3884; "
           "s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_get, k_map,
           "maptype=2; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3886b 1-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=2; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3886b 1-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=2; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=2; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // Type 3 wants s3884, s3885 and s3886, and in add also s3914, which comes last. The members
  // ending in b stay optional.
  checkRow(msg_validate_map_add, k_map,
           "maptype=3; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 1-64 N3 3884; s3885 1-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 1-64 N5 3886; s3886b 0-64 N5 3886; s3914 1-128 R2 3914");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=3; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3886b 0-64 N0 3886; s3884 1-64 N0 3884; "
           "s3885 1-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=3; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3886b 0-64 N0 3886; s3884 1-64 N0 3884; "
           "s3885 1-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  // s3884 comes before s3886 here, while delete and update of this type begin with s3886. With
  // both missing, get gives 3884 and delete 3886. s3886b is tested at level 0, not at 5 as in add.
  checkRow(msg_validate_map_get, k_map,
           "maptype=3; requestor 1-48 N1 3001; s3884 1-64 N3 3884; s3886 1-64 N5 3886; s3886b 0-64 N0 3886; "
           "s3885 1-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=3; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3886b 0-64 N0 3886; s3884 1-64 N3 3884; "
           "s3885 1-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=3; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=3; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // The seven rows of type 4 equal those of type 0, and so do the rows of types 6 and 16.
  checkRow(msg_validate_map_add, k_map,
           "maptype=4; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=4; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=4; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_get, k_map,
           "maptype=4; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=4; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=4; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=4; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // Type 5 wants s3886 and s3886b in add, as type 2 does, but in the other rows it makes neither
  // mandatory, as type 0. Type 8 agrees with it in all seven rows.
  checkRow(msg_validate_map_add, k_map,
           "maptype=5; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 1-64 N5 3886; s3886b 1-64 N5 3886; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=5; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=5; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_get, k_map,
           "maptype=5; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=5; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=5; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=5; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_add, k_map,
           "maptype=6; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=6; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=6; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_get, k_map,
           "maptype=6; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=6; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=6; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=6; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // Type 7 wants s3884 and s3884b in add. In delete, undelete, get and update only s3884 is
  // mandatory, and it moves to the place right after the requestor.
  checkRow(msg_validate_map_add, k_map,
           "maptype=7; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 1-64 N3 3884; s3885 0-48 N2 3885; s3884b 1-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=7; requestor 1-48 N1 3001; s3884 1-64 N0 3884; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=7; requestor 1-48 N1 3001; s3884 1-64 N0 3884; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  // s3884 has level 0 here and in the update row, against level 3 in add. "a/" therefore passes in
  // s3884 and still fails in s3884b.
  checkRow(msg_validate_map_get, k_map,
           "maptype=7; requestor 1-48 N1 3001; s3884 1-64 N0 3884; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=7; requestor 1-48 N1 3001; s3884 1-64 N0 3884; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=7; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=7; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_add, k_map,
           "maptype=8; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 1-64 N5 3886; s3886b 1-64 N5 3886; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=8; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=8; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_get, k_map,
           "maptype=8; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=8; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=8; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=8; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // The rows of type 9 are those of type 2, down to the undelete row without s3885.
  checkRow(msg_validate_map_add, k_map,
           "maptype=9; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 1-64 N5 3886; s3886b 1-64 N5 3886; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=9; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3886b 1-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=9; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3886b 1-64 N0 3886; s3884 0-64 N0 3884; "
           "s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_get, k_map,
           "maptype=9; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3886b 1-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=9; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3886b 1-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=9; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=9; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // Type 10 stops after s3886 and s3884, so a bad s3885 or s3914 does not matter to add. With both
  // mandatory members missing the result is 3886.
  checkRow(msg_validate_map_add, k_map,
           "maptype=10; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3886 1-64 N5 3886; s3884 1-64 N3 3884");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=10; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3884 0-64 N0 3884; s3884b 0-64 N0 3884; "
           "s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=10; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3884 0-64 N0 3884; s3884b 0-64 N0 3884; "
           "s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  // Get does not test s3884, although add and update make it mandatory.
  checkRow(msg_validate_map_get, k_map,
           "maptype=10; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; "
           "s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=10; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3884 1-64 N3 3884; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; "
           "s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=10; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=10; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // s3887 stands in the row twice with the same error. The first check lets it be absent, the
  // second, after s3884, does not. A record that lacks both s3884 and s3887 therefore gives 3884,
  // and 3887 only once s3884 is there.
  checkRow(msg_validate_map_add, k_map,
           "maptype=11; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 1-64 N3 3884; s3887 1-128 R2 3887; s3885 0-48 N2 3885; "
           "s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3914 0-128 R2 3914");
  // s3884 and s3887 keep their levels 3 and 2 from add, where the other types before this go down
  // to 0 for s3884. The undelete row is the same.
  checkRow(msg_validate_map_delete, k_map,
           "maptype=11; requestor 1-48 N1 3001; s3884 1-64 N3 3884; s3887 1-128 R2 3887; s3884b 0-64 N0 3884; "
           "s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=11; requestor 1-48 N1 3001; s3884 1-64 N3 3884; s3887 1-128 R2 3887; s3884b 0-64 N0 3884; "
           "s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_get, k_map,
           "maptype=11; requestor 1-48 N1 3001; s3884 1-64 N3 3884; s3887 1-128 R2 3887; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_update, k_map,
           "maptype=11; requestor 1-48 N1 3001; s3884 1-64 N3 3884; s3887 1-128 R2 3887; s3885 0-48 N2 3885; "
           "s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; "
           "s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_list, k_map,
           "maptype=11; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=11; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // Type 12 has errors of its own: 3931 for s3884, 3935 for s3885, 3933 for s3887 and 3934 for
  // s3886. s3887 is tested twice with different errors: 129 characters fail the first check with
  // 3887, while an absent text passes that one and fails the second with 3933.
  checkRow(msg_validate_map_add, k_map,
           "maptype=12; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 1-64 R2 3931; s3885 0-48 R2 3935; s3887 1-128 R2 3933; "
           "s3886 0-64 R2 3934");
  // s3887 is mandatory only in add. s3884b and s3885b, which add does not test for this type, keep
  // the common errors 3884 and 3885.
  checkRow(msg_validate_map_delete, k_map,
           "maptype=12; requestor 1-48 N1 3001; s3884 1-64 R2 3931; s3885 0-48 R2 3935; s3887 0-128 R2 3933; "
           "s3886 0-64 R2 3934; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=12; requestor 1-48 N1 3001; s3884 1-64 R2 3931; s3885 0-48 R2 3935; s3887 0-128 R2 3933; "
           "s3886 0-64 R2 3934; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_get, k_map,
           "maptype=12; requestor 1-48 N1 3001; s3884 1-64 R2 3931; s3885 0-48 R2 3935; s3887 0-128 R2 3933; "
           "s3886 0-64 R2 3934; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_update, k_map,
           "maptype=12; requestor 1-48 N1 3001; s3884 1-64 R2 3931; s3885 0-48 R2 3935; s3887 0-128 R2 3933; "
           "s3886 0-64 R2 3934; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_list, k_map,
           "maptype=12; requestor 1-48 N1 3001; s3884 0-64 R2 3931; s3885 0-48 R2 3935; s3887 0-128 R2 3933; "
           "s3886 0-64 R2 3934; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3909 0-64 R2 3909; "
           "s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // s3886 and s3887 have changed places against the list row. With both of them too long, list
  // gives 3933 and listdeleted 3934.
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=12; requestor 1-48 N1 3001; s3884 0-64 R2 3931; s3885 0-48 R2 3935; s3886 0-64 R2 3934; "
           "s3887 0-128 R2 3933; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // Type 13 wants only s3886 besides the requestor, and its add does not test s3914. The rows of
  // type 15 are the same.
  checkRow(msg_validate_map_add, k_map,
           "maptype=13; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 1-64 N5 3886; s3886b 0-64 N5 3886");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=13; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3884 0-64 N0 3884; s3884b 0-64 N0 3884; "
           "s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=13; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3884 0-64 N0 3884; s3884b 0-64 N0 3884; "
           "s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_get, k_map,
           "maptype=13; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; "
           "s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  // s3885 is tested by add but not by update, while s3885b is tested by both.
  checkRow(msg_validate_map_update, k_map,
           "maptype=13; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; "
           "s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=13; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=13; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  // Type 14 wants s3886 and s3884, in this order, so a record with neither gives 3886. Each member
  // ending in b follows its partner directly.
  checkRow(msg_validate_map_add, k_map,
           "maptype=14; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3886 1-64 N5 3886; s3886b 0-64 N5 3886; s3884 1-64 N3 3884; "
           "s3884b 0-64 N3 3884; s3885 0-48 N2 3885; s3885b 0-48 N2 3885");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=14; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3886b 0-64 N0 3886; s3884 1-64 N0 3884; "
           "s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=14; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3886b 0-64 N0 3886; s3884 1-64 N0 3884; "
           "s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  // s3886 has level 0 here, while get for types 13 and 15 tests it at level 5.
  checkRow(msg_validate_map_get, k_map,
           "maptype=14; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3886b 0-64 N0 3886; s3884 1-64 N0 3884; "
           "s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  // s3884b stands twice with the same limits. The second check cannot be the first to fail, but it
  // has the same error 3884, so checkRow still finds the number it looks for.
  checkRow(msg_validate_map_update, k_map,
           "maptype=14; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3884 1-64 N3 3884; s3886b 0-64 N5 3886; "
           "s3884b 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; "
           "s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=14; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=14; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_add, k_map,
           "maptype=15; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 1-64 N5 3886; s3886b 0-64 N5 3886");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=15; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3884 0-64 N0 3884; s3884b 0-64 N0 3884; "
           "s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=15; requestor 1-48 N1 3001; s3886 1-64 N0 3886; s3884 0-64 N0 3884; s3884b 0-64 N0 3884; "
           "s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_get, k_map,
           "maptype=15; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; "
           "s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=15; requestor 1-48 N1 3001; s3886 1-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; "
           "s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=15; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=15; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_add, k_map,
           "maptype=16; requestor 1-48 N1 3001; s3887 0-128 R2 3887; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3884 0-64 N3 3884; s3885 0-48 N2 3885; s3884b 0-64 N3 3884; "
           "s3885b 0-48 N2 3885; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_delete, k_map,
           "maptype=16; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914");
  checkRow(msg_validate_map_undelete, k_map,
           "maptype=16; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3886b 0-64 N0 3886; s3884 0-64 N0 3884; "
           "s3885 0-48 N0 3885; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; s3914 0-128 R0 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_get, k_map,
           "maptype=16; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_update, k_map,
           "maptype=16; requestor 1-48 N1 3001; s3886 0-64 N5 3886; s3886b 0-64 N5 3886; s3884 0-64 N3 3884; "
           "s3885 0-48 N2 3885; s3884b 0-64 N3 3884; s3885b 0-48 N2 3885; s3909 0-64 R2 3909; s3911 0-64 R2 3911; "
           "s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914; s3887 0-128 R2 3887");
  checkRow(msg_validate_map_list, k_map,
           "maptype=16; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
  checkRow(msg_validate_map_listdeleted, k_map,
           "maptype=16; requestor 1-48 N1 3001; s3886 0-64 N0 3886; s3884 0-64 N0 3884; s3885 0-48 N0 3885; "
           "s3887 0-128 R2 3887; s3886b 0-64 N0 3886; s3884b 0-64 N0 3884; s3885b 0-48 N0 3885; "
           "s3909 0-64 R2 3909; s3911 0-64 R2 3911; s3912 0-48 R2 3912; s3913 0-64 R2 3913; s3914 0-128 R2 3914");
}

// The tables list which codes each dispatcher knows. A code missing from a table is expected back
// negated, so a newly handled code needs an entry here.
TEST_F(RequestValidators, EveryDispatcherOverItsBlock) {
  walkDispatcher(msg_validate_node, k_node,
                 {
                     {3280, 3280, msg_validate_node_add},
                     {3281, 3281, msg_validate_node_delete},
                     {3282, 3282, msg_validate_node_get},
                     {3283, 3283, msg_validate_node_update},
                     {3284, 3284, msg_validate_node_list},
                     {3286, 3287, nullptr},
                     {3398, 3398, nullptr},
                 });
  // 3390 to 3400 has no gap, so only 3389 and 3401 must come back negated. 3398 is accepted here
  // and by msg_validate_node too: a code can be known to more than one dispatcher.
  walkDispatcher(msg_validate_group, k_group,
                 {
                     {3390, 3390, msg_validate_group_add},
                     {3391, 3391, msg_validate_group_delete},
                     {3392, 3392, msg_validate_group_get},
                     {3393, 3393, msg_validate_group_update},
                     {3394, 3394, msg_validate_group_list},
                     {3395, 3395, msg_validate_group_listnodes},
                     {3396, 3398, nullptr},
                     {3399, 3399, msg_validate_group_assign},
                     {3400, 3400, msg_validate_group_unassign},
                 });
  walkDispatcher(msg_validate_privclass, k_privclass,
                 {
                     {3075, 3075, msg_validate_privclass_add},
                     {3076, 3076, msg_validate_privclass_delete},
                     {3077, 3077, msg_validate_privclass_get},
                     {3078, 3078, msg_validate_privclass_update},
                     {3079, 3079, msg_validate_privclass_list},
                     {3080, 3080, msg_validate_privclass_listprivileges},
                     {3081, 3081, msg_validate_privclass_assign},
                     {3082, 3082, msg_validate_privclass_unassign},
                     {3083, 3085, nullptr},
                 });
  walkDispatcher(msg_validate_privilege, k_privilege,
                 {
                     {3089, 3089, msg_validate_privilege_add},
                     {3090, 3090, msg_validate_privilege_delete},
                     {3091, 3091, msg_validate_privilege_get},
                     {3092, 3092, msg_validate_privilege_update},
                     {3093, 3093, msg_validate_privilege_list},
                     {3094, 3094, msg_validate_privilege_assign},
                     {3095, 3095, msg_validate_privilege_unassign},
                     {3096, 3097, nullptr},
                 });
  // 3429 to 3440 have no route although there are known codes on both sides, so 3430 must give
  // -3430.
  walkDispatcher(msg_validate_admingroup, k_admingroup,
                 {
                     {3420, 3420, msg_validate_admingroup_add},
                     {3421, 3421, msg_validate_admingroup_delete},
                     {3422, 3422, msg_validate_admingroup_get},
                     {3423, 3423, msg_validate_admingroup_update},
                     {3424, 3424, msg_validate_admingroup_list},
                     {3425, 3425, msg_validate_admingroup_listadmins},
                     {3426, 3426, msg_validate_admingroup_listresources},
                     {3427, 3427, msg_validate_admingroup_assign},
                     {3428, 3428, msg_validate_admingroup_unassign},
                     {3441, 3444, nullptr},
                 });
  walkDispatcher(msg_validate_admingroupx, k_admingroupx,
                 {
                     {3930, 3930, msg_validate_admingroupx_add},
                     {3931, 3931, msg_validate_admingroupx_delete},
                     {3932, 3932, msg_validate_admingroupx_get},
                     {3933, 3933, msg_validate_admingroupx_update},
                     {3934, 3934, msg_validate_admingroupx_list},
                     {3935, 3935, msg_validate_admingroupx_listadmins},
                     {3936, 3936, msg_validate_admingroupx_listresources},
                     {3937, 3937, msg_validate_admingroupx_assign},
                     {3938, 3938, msg_validate_admingroupx_unassign},
                     {3939, 3942, nullptr},
                 });
  // changepwd lies apart from the other validators, after three codes that are accepted without a
  // look at the record. adminx has the same layout 236 higher: 3710 becomes 3946 and 3719 becomes
  // 3955.
  walkDispatcher(msg_validate_admin, k_admin,
                 {
                     {3710, 3710, msg_validate_admin_add},
                     {3711, 3711, msg_validate_admin_delete},
                     {3712, 3712, msg_validate_admin_get},
                     {3713, 3713, msg_validate_admin_update},
                     {3714, 3714, msg_validate_admin_list},
                     {3715, 3715, msg_validate_admin_listresources},
                     {3716, 3718, nullptr},
                     {3719, 3719, msg_validate_admin_changepwd},
                     {3720, 3720, nullptr},
                 });
  walkDispatcher(msg_validate_adminx, k_adminx,
                 {
                     {3946, 3946, msg_validate_adminx_add},
                     {3947, 3947, msg_validate_adminx_delete},
                     {3948, 3948, msg_validate_adminx_get},
                     {3949, 3949, msg_validate_adminx_update},
                     {3950, 3950, msg_validate_adminx_list},
                     {3951, 3951, msg_validate_adminx_listresources},
                     {3952, 3954, nullptr},
                     {3955, 3955, msg_validate_adminx_changepwd},
                     {3956, 3956, nullptr},
                 });
  // The layout is that of admin, with changepwd 9 above add: 3447 and 3456. For admin2x the two
  // are 3960 and 3969.
  walkDispatcher(msg_validate_admin2, k_admin2,
                 {
                     {3447, 3447, msg_validate_admin2_add},
                     {3448, 3448, msg_validate_admin2_delete},
                     {3449, 3449, msg_validate_admin2_get},
                     {3450, 3450, msg_validate_admin2_update},
                     {3451, 3451, msg_validate_admin2_list},
                     {3452, 3452, msg_validate_admin2_listprivileges},
                     {3453, 3455, nullptr},
                     {3456, 3456, msg_validate_admin2_changepwd},
                     {3457, 3457, nullptr},
                 });
  walkDispatcher(msg_validate_admin2x, k_admin2x,
                 {
                     {3960, 3960, msg_validate_admin2x_add},
                     {3961, 3961, msg_validate_admin2x_delete},
                     {3962, 3962, msg_validate_admin2x_get},
                     {3963, 3963, msg_validate_admin2x_update},
                     {3964, 3964, msg_validate_admin2x_list},
                     {3965, 3965, msg_validate_admin2x_listprivileges},
                     {3966, 3968, nullptr},
                     {3969, 3969, msg_validate_admin2x_changepwd},
                     {3970, 3970, nullptr},
                 });
  // 3718 stands alone, 12 below the block, so the walk also expects 3719 to 3729 negated. The
  // update validator is routed here, but its row is in RowsThatDependOnOtherMembers because of the
  // blank type.
  walkDispatcher(msg_validate_resource, k_resource,
                 {
                     {3718, 3718, nullptr},
                     {3730, 3730, msg_validate_resource_add},
                     {3731, 3731, msg_validate_resource_delete},
                     {3732, 3732, msg_validate_resource_deleteall},
                     {3733, 3733, msg_validate_resource_get},
                     {3734, 3734, msg_validate_resource_getall},
                     {3735, 3735, msg_validate_resource_update},
                     {3736, 3736, msg_validate_resource_list},
                     {3737, 3739, nullptr},
                 });
  // 3123 has no route. The seldir block has the same hole, at 3103, while the preference block has
  // none.
  walkDispatcher(msg_validate_jobdef, k_jobdef,
                 {
                     {3120, 3120, msg_validate_jobdef_add},
                     {3121, 3121, msg_validate_jobdef_delete},
                     {3122, 3122, msg_validate_jobdef_get},
                     {3124, 3124, msg_validate_jobdef_replace},
                     {3125, 3125, msg_validate_jobdef_list},
                     {3126, 3127, nullptr},
                 });
  walkDispatcher(msg_validate_jobfolder, k_jobfolder,
                 {
                     {3159, 3159, msg_validate_jobfolder_add},
                     {3160, 3160, msg_validate_jobfolder_delete},
                     {3161, 3161, msg_validate_jobfolder_get},
                     {3162, 3162, msg_validate_jobfolder_update},
                     {3163, 3163, msg_validate_jobfolder_list},
                     {3164, 3164, msg_validate_jobfolder_assign},
                     {3165, 3165, msg_validate_jobfolder_unassign},
                     {3166, 3166, msg_validate_jobfolder_listjobs},
                     {3167, 3169, nullptr},
                 });
  // 3143 and 3148 to 3150 are unknown. The job2 block repeats this layout 740 higher, 3140
  // becoming 3880, and adds update at 3899.
  walkDispatcher(msg_validate_job, k_job,
                 {
                     {3140, 3140, msg_validate_job_add},
                     {3141, 3141, msg_validate_job_delete},
                     {3142, 3142, msg_validate_job_get},
                     {3144, 3144, msg_validate_job_replace},
                     {3145, 3145, msg_validate_job_list},
                     {3146, 3146, msg_validate_job_getglobal},
                     {3147, 3147, msg_validate_job_getdest},
                     {3151, 3151, msg_validate_job_repglobal},
                     {3152, 3152, msg_validate_job_repdest},
                     {3153, 3156, nullptr},
                     {3157, 3157, msg_validate_job_assign},
                     {3158, 3158, msg_validate_job_unassign},
                 });
  walkDispatcher(msg_validate_job2, k_job2,
                 {
                     {3880, 3880, msg_validate_job2_add},
                     {3881, 3881, msg_validate_job2_delete},
                     {3882, 3882, msg_validate_job2_get},
                     {3884, 3884, msg_validate_job2_replace},
                     {3885, 3885, msg_validate_job2_list},
                     {3886, 3886, msg_validate_job2_getglobal},
                     {3887, 3887, msg_validate_job2_getdest},
                     {3891, 3891, msg_validate_job2_repglobal},
                     {3892, 3892, msg_validate_job2_repdest},
                     {3893, 3896, nullptr},
                     {3897, 3897, msg_validate_job2_assign},
                     {3898, 3898, msg_validate_job2_unassign},
                     {3899, 3899, msg_validate_job2_update},
                 });
  walkDispatcher(msg_validate_preference, k_preference,
                 {
                     {3241, 3241, msg_validate_preference_add},
                     {3242, 3242, msg_validate_preference_delete},
                     {3243, 3243, msg_validate_preference_get},
                     {3244, 3244, msg_validate_preference_replace},
                     {3245, 3245, msg_validate_preference_list},
                     {3246, 3247, nullptr},
                 });
  walkDispatcher(msg_validate_seldir, k_seldir,
                 {
                     {3100, 3100, msg_validate_seldir_add},
                     {3101, 3101, msg_validate_seldir_delete},
                     {3102, 3102, msg_validate_seldir_get},
                     {3104, 3104, msg_validate_seldir_replace},
                     {3105, 3105, msg_validate_seldir_list},
                     {3106, 3107, nullptr},
                 });
  walkDispatcher(msg_validate_todo, k_todo,
                 {
                     {3972, 3972, msg_validate_todo_add},
                     {3973, 3973, msg_validate_todo_delete},
                     {3974, 3974, msg_validate_todo_get},
                     {3975, 3975, msg_validate_todo_update},
                     {3976, 3976, msg_validate_todo_list},
                     {3977, 3978, nullptr},
                 });
  walkDispatcher(msg_validate_command, k_command,
                 {
                     {3610, 3610, msg_validate_command_add},
                     {3611, 3611, msg_validate_command_delete},
                     {3612, 3612, msg_validate_command_get},
                     {3613, 3613, msg_validate_command_update},
                     {3614, 3614, msg_validate_command_list},
                     {3615, 3616, nullptr},
                 });
  // The single code 3208 stretches the walk from 3207 to 3583, and 3209 to 3541 must all be
  // negated. Within the upper block 3544, 3576 and 3580 are unknown. 3550 and 3574 both lead to
  // msg_validate_catalog_list.
  walkDispatcher(msg_validate_catalog, k_catalog,
                 {
                     {3208, 3208, nullptr},
                     {3542, 3543, nullptr},
                     {3545, 3545, msg_validate_catalog_createdeletedfilelist},
                     {3546, 3546, msg_validate_catalog_listdeletedfiles},
                     {3547, 3547, nullptr},
                     {3548, 3548, msg_validate_catalog_listoffsite},
                     {3549, 3549, nullptr},
                     {3550, 3550, msg_validate_catalog_list},
                     {3551, 3551, msg_validate_catalog_listjobs},
                     {3552, 3552, msg_validate_catalog_listvolumes},
                     {3553, 3553, msg_validate_catalog_listnodes},
                     {3554, 3554, msg_validate_catalog_listdisks},
                     {3555, 3555, msg_validate_catalog_listfiles},
                     {3556, 3556, msg_validate_catalog_delete},
                     {3557, 3557, msg_validate_catalog_undelete},
                     {3558, 3558, msg_validate_catalog_update},
                     {3559, 3559, msg_validate_catalog_condense},
                     {3560, 3560, msg_validate_catalog_reverse},
                     {3561, 3561, msg_validate_catalog_check},
                     {3562, 3562, nullptr},
                     {3563, 3563, msg_validate_catalog_get},
                     {3564, 3564, nullptr},
                     {3565, 3565, msg_validate_catalog_listdeleted},
                     {3566, 3571, nullptr},
                     {3572, 3572, msg_validate_catalog_listchunks},
                     {3573, 3573, nullptr},
                     {3574, 3574, msg_validate_catalog_list},
                     {3575, 3575, nullptr},
                     {3577, 3577, msg_validate_catalog_expirejobs},
                     {3578, 3579, nullptr},
                     {3581, 3582, nullptr},
                 });
  // The routes are out of order, which walkDispatcher allows because it finds the lowest and
  // highest code itself. 3337 and 3659 lie away from the block 3350 to 3358, so the walk runs from
  // 3336 to 3660.
  walkDispatcher(msg_validate_device, k_device,
                 {
                     {3350, 3350, msg_validate_device_add},
                     {3351, 3351, msg_validate_device_delete},
                     {3352, 3352, msg_validate_device_get},
                     {3353, 3353, msg_validate_device_update},
                     {3354, 3354, msg_validate_device_list},
                     {3357, 3357, msg_validate_device_used},
                     {3358, 3358, msg_validate_device_cleaned},
                     {3337, 3337, nullptr},
                     {3355, 3355, nullptr},
                     {3356, 3356, nullptr},
                     {3659, 3659, nullptr},
                 });
  // 3650 to 3662 has no gap. 3659 is also accepted by the device dispatcher and 3660 by the one
  // for tape volumes.
  walkDispatcher(msg_validate_jukebox, k_jukebox,
                 {
                     {3650, 3650, msg_validate_jukebox_add},
                     {3651, 3651, msg_validate_jukebox_delete},
                     {3652, 3652, msg_validate_jukebox_get},
                     {3653, 3653, msg_validate_jukebox_update},
                     {3654, 3654, msg_validate_jukebox_list},
                     {3655, 3655, msg_validate_jukebox_listdevices},
                     {3656, 3656, msg_validate_jukebox_listtapes},
                     {3661, 3661, msg_validate_jukebox_assign},
                     {3662, 3662, msg_validate_jukebox_unassign},
                     {3657, 3660, nullptr},
                 });
  // 3336 to 3338 are accepted between the validators, and 3337 is known to the device dispatcher
  // as well.
  walkDispatcher(msg_validate_devicepool, k_devicepool,
                 {
                     {3330, 3330, msg_validate_devicepool_add},
                     {3331, 3331, msg_validate_devicepool_delete},
                     {3332, 3332, msg_validate_devicepool_get},
                     {3333, 3333, msg_validate_devicepool_update},
                     {3334, 3334, msg_validate_devicepool_list},
                     {3335, 3335, msg_validate_devicepool_listdevices},
                     {3339, 3339, msg_validate_devicepool_assign},
                     {3340, 3340, msg_validate_devicepool_unassign},
                     {3336, 3338, nullptr},
                 });
  // 3208, which the catalog dispatcher accepts, is unknown here and must give -3208. So are 3219,
  // 3220, 3222, 3223, 3230 and 3241 to 3247. 3660 lies far above the rest and makes the walk run
  // on to 3661.
  walkDispatcher(msg_validate_tapevolume, k_tapevolume,
                 {
                     {3207, 3207, msg_validate_tapevolume_listfiles},
                     {3209, 3209, msg_validate_tapevolume_cancelall},
                     {3210, 3210, msg_validate_tapevolume_add},
                     {3211, 3211, msg_validate_tapevolume_delete},
                     {3212, 3212, msg_validate_tapevolume_get},
                     {3213, 3213, msg_validate_tapevolume_update},
                     {3214, 3214, msg_validate_tapevolume_list},
                     {3216, 3216, msg_validate_tapevolume_catalog},
                     {3217, 3217, msg_validate_tapevolume_getfreetape},
                     {3224, 3224, msg_validate_tapevolume_switch},
                     {3225, 3225, msg_validate_tapevolume_mounted},
                     {3226, 3226, msg_validate_tapevolume_still_available},
                     {3227, 3227, msg_validate_tapevolume_unmounted},
                     {3228, 3228, msg_validate_tapevolume_cancel},
                     {3229, 3229, msg_validate_tapevolume_check},
                     {3231, 3231, msg_validate_tapevolume_labelled},
                     {3232, 3232, msg_validate_tapevolume_listjobs},
                     {3236, 3236, msg_validate_tapevolume_assign},
                     {3237, 3237, msg_validate_tapevolume_unassign},
                     {3239, 3239, msg_validate_tapevolume_duplicate},
                     {3240, 3240, msg_validate_tapevolume_error},
                     {3250, 3250, msg_validate_tapevolume_getdbtapes},
                     {3198, 3198, nullptr},
                     {3215, 3215, nullptr},
                     {3218, 3218, nullptr},
                     {3221, 3221, nullptr},
                     {3233, 3235, nullptr},
                     {3238, 3238, nullptr},
                     {3248, 3248, nullptr},
                     {3249, 3249, nullptr},
                     {3660, 3660, nullptr},
                 });
  // 3194 and 3203 lead to the same list validator. The block 3190 to 3204 has no gap.
  walkDispatcher(msg_validate_tapepool, k_tapepool,
                 {
                     {3190, 3190, msg_validate_tapepool_add},
                     {3191, 3191, msg_validate_tapepool_delete},
                     {3192, 3192, msg_validate_tapepool_get},
                     {3193, 3193, msg_validate_tapepool_update},
                     {3194, 3194, msg_validate_tapepool_list},
                     {3203, 3203, msg_validate_tapepool_list},
                     {3195, 3195, msg_validate_tapepool_listtapes},
                     {3196, 3196, msg_validate_tapepool_getfreetape},
                     {3201, 3201, msg_validate_tapepool_assign},
                     {3202, 3202, msg_validate_tapepool_unassign},
                     {3197, 3200, nullptr},
                     {3204, 3204, nullptr},
                 });
  // No route is null, so a known code here always needs a record, and one without a requestor
  // gives 3001. 3497, 3498, 3501, 3505 and 3506 are unknown.
  walkDispatcher(msg_validate_condense, k_condense,
                 {
                     {3480, 3480, msg_validate_condense_all},
                     {3481, 3481, msg_validate_condense_node},
                     {3482, 3482, msg_validate_condense_tapepool},
                     {3483, 3483, msg_validate_condense_tapevolume},
                     {3484, 3484, msg_validate_condense_chunk},
                     {3485, 3485, msg_validate_condense_job},
                     {3486, 3486, msg_validate_condense_jobdef},
                     {3487, 3487, msg_validate_condense_seldir},
                     {3488, 3488, msg_validate_condense_jobstat},
                     {3489, 3489, msg_validate_condense_preference},
                     {3490, 3490, msg_validate_condense_devicepool},
                     {3491, 3491, msg_validate_condense_device},
                     {3492, 3492, msg_validate_condense_jobckpt},
                     {3493, 3493, msg_validate_condense_catalog},
                     {3494, 3494, msg_validate_condense_file},
                     {3495, 3495, msg_validate_condense_volstat},
                     {3496, 3496, msg_validate_condense_group},
                     {3499, 3499, msg_validate_condense_admin},
                     {3500, 3500, msg_validate_condense_resource},
                     {3502, 3502, msg_validate_condense_admin2},
                     {3503, 3503, msg_validate_condense_jobfolder},
                     {3504, 3504, msg_validate_condense_map},
                     {3507, 3507, msg_validate_condense_todo},
                 });
  // The codes lie 300 above those of condense up to the group entry, 3496 and 3796, but 298 above
  // from admin on, 3499 and 3797. One table therefore cannot be derived from the other by adding a
  // constant.
  walkDispatcher(msg_validate_repair, k_repair,
                 {
                     {3780, 3780, msg_validate_repair_all},
                     {3781, 3781, msg_validate_repair_node},
                     {3782, 3782, msg_validate_repair_tapepool},
                     {3783, 3783, msg_validate_repair_tapevolume},
                     {3784, 3784, msg_validate_repair_chunk},
                     {3785, 3785, msg_validate_repair_job},
                     {3786, 3786, msg_validate_repair_jobdef},
                     {3787, 3787, msg_validate_repair_seldir},
                     {3788, 3788, msg_validate_repair_jobstat},
                     {3789, 3789, msg_validate_repair_preference},
                     {3790, 3790, msg_validate_repair_devicepool},
                     {3791, 3791, msg_validate_repair_device},
                     {3792, 3792, msg_validate_repair_jobckpt},
                     {3793, 3793, msg_validate_repair_catalog},
                     {3794, 3794, msg_validate_repair_file},
                     {3795, 3795, msg_validate_repair_volstat},
                     {3796, 3796, msg_validate_repair_group},
                     {3797, 3797, msg_validate_repair_admin},
                     {3798, 3798, msg_validate_repair_resource},
                     {3802, 3802, msg_validate_repair_map},
                     {3805, 3805, msg_validate_repair_todo},
                 });
  // Odd codes run a validator and even ones are accepted without a record.
  walkDispatcher(msg_validate_query, k_query,
                 {
                     {3851, 3851, msg_validate_query_dbtable},
                     {3852, 3852, nullptr},
                     {3853, 3853, msg_validate_query_dboptions},
                     {3854, 3854, nullptr},
                     {3855, 3855, msg_validate_query_condense},
                     {3856, 3856, nullptr},
                     {3857, 3857, msg_validate_query_dbinfo},
                     {3858, 3858, nullptr},
                 });
  // Eleven codes share one validator; 3819 and 3831 must come back negated.
  walkDispatcher(msg_validate_set, k_set,
                 {
                     {3820, 3830, msg_validate_set_gen},
                 });
  // Update at 3112 comes before get at 3113 here, while the other blocks that have both put get
  // first.
  walkDispatcher(msg_validate_map, k_map,
                 {
                     {3110, 3110, msg_validate_map_add},
                     {3111, 3111, msg_validate_map_delete},
                     {3112, 3112, msg_validate_map_update},
                     {3113, 3113, msg_validate_map_get},
                     {3114, 3114, msg_validate_map_list},
                     {3115, 3116, nullptr},
                     {3117, 3117, msg_validate_map_undelete},
                     {3118, 3118, msg_validate_map_listdeleted},
                     {3119, 3119, nullptr},
                 });
  // The two results that need no record, for neighbouring codes: 3285 is unknown, 3286 is
  // accepted.
  EXPECT_EQ(msg_validate_node(3285, nullptr), -3285);
  EXPECT_EQ(msg_validate_node(3286, nullptr), 0);
}

// The rows whose checks depend on other members, and the oddities the tables specify.
TEST_F(RequestValidators, RowsThatDependOnOtherMembers) {
  // The third address field of a node of kind 2 with bit 0 of its flags holds any character and
  // reports 3168; the node rows otherwise as their tables.
  for (auto member : {msg_validate_node_add, msg_validate_node_update}) {
    bool add = member == msg_validate_node_add;
    // Add and update differ in three places: the level of nodename, the check of s3163, which only
    // add makes, and groupname, which only add requires.
    std::string row = add ? "nodename 1-64 N3 3160; requestor 1-48 N1 3001; s3163 1-14 N1 3163; "
                          : "nodename 1-64 N1 3160; requestor 1-48 N1 3001; ";
    row += "nodeaddr 0-256 N1 3162; s3164 0-48 N1 3164; s3165 0-48 R1 3165; s3166 0-48 R1 3166; "
           "s3167 0-256 R1 3167; s3168 0-48 R0 3168; dpoolname 0-14 N1 3101; tpoolname 0-14 N1 3441; ";
    row += add ? "groupname 1-48 N1 3192; " : "groupname 0-48 N1 3192; ";
    row += "s3002 0-48 R2 3002; s3149 0-4096 R0 3149";
    checkRow(member, k_node, row);
    std::string alternative = row;
    // 18 is the length of "s3166 0-48 R1 3166", so exactly this item is exchanged and the
    // separators around it stay. With the new item a ? in s3166 passes, and 49 characters give
    // 3168 and not 3166.
    alternative.replace(alternative.find("s3166 0-48 R1 3166"), 18, "s3166 0-48 R0 3168");
    checkRow(member, k_node, "flags=1; kind=2; " + alternative);
    // The exception needs both conditions. Bit 0 with kind 3, and kind 2 with a different bit,
    // have to follow the normal row.
    checkRow(member, k_node, "flags=1; kind=3; " + row);
    checkRow(member, k_node, "flags=2; kind=2; " + row);
  }
  // s3165 reports 2130 in the list row, against 3165 in add and update.
  const std::string list =
      "nodename 0-64 R0 3160; requestor 0-48 R0 3001; nodeaddr 0-256 R0 3162; s3165 0-48 R0 2130; "
      "s3164 0-48 R0 3164; s3166 0-48 R0 3166; s3167 0-256 R0 3167; s3168 0-48 R0 3168; dpoolname 0-14 R0 3101; "
      "tpoolname 0-14 R0 3441; groupname 0-48 R0 3192; s3002 0-48 R0 3002; s3149 0-4096 R0 3149; "
      "requestor2 0-48 R0 3001";
  checkRow(msg_validate_node_list, k_node, list);
  std::string alternative = list;
  alternative.replace(alternative.find("s3166 0-48 R0 3166"), 18, "s3166 0-48 R0 3168");
  checkRow(msg_validate_node_list, k_node, "flags=1; kind=2; " + alternative);

  // A resource update with a blank type does not test it.
  const std::string update = "resourcename 1-48 N1 3729; requestor 1-48 N1 3001; resourcetype known 3730; "
                             "adminname 0-48 N1 3711; s3002 0-48 R2 3002";
  // The row can say known although a blank passes, because firstResourceType does not return the
  // blank and checkRow so tries another unknown type. The blank is tried by hand below.
  checkRow(msg_validate_resource_update, k_resource, update);
  Request<resource> blank(k_resource);
  blank.set("resourcename", "r");
  blank.set("requestor", "me");
  blank.number("resourcetype", ' ');
  EXPECT_EQ(msg_validate_resource_update(blank.get()), 0);
  // Add does test a blank type. Without an entry for the blank in the type table the result is
  // 3730; with one, the next check finds adminname missing and gives 3711.
  EXPECT_EQ(msg_validate_resource_add(blank.get()), resourcetype_info_find(' ') ? 3711 : 3730);

  // A device update with bit value 8 set names no device: the two fields that stand for it are
  // mandatory.
  const std::string tail = "dpoolname 0-14 N1 3101; requestor 1-48 N1 3001; s3131 0-48 R1 3131; "
                           "mediatype known-if-given 3132; s3002 0-48 R2 3002; s3141 0-4096 R0 3141";
  // No flags are preset here, so they are 0 and devicename is mandatory, while s3140 and s3130 may
  // be missing.
  checkRow(msg_validate_device_update, k_device,
           "devicename 1-14 N1 3129; s3140 0-64 R2 3140; s3130 0-64 N1 3130; " + tail);
  // devicename is not in this row and so is absent in all its records, which the validator has to
  // accept when 8 is set. With both s3140 and s3130 missing the result is 3140.
  checkRow(msg_validate_device_update, k_device, "flags=8; s3140 1-64 R2 3140; s3130 1-64 N1 3130; " + tail);

  // A device pool's kind chooses its checks.
  const std::string head = "dpoolname 1-14 N9 3101; requestor 1-48 N1 3001; ";
  const std::string rest = "mediatype known 3103; s3105 0-48 N1 3105; s3002 0-48 R2 3002; s3142 0-64 R2 3142; "
                           "s3143 0-4096 R0 3143";
  // For kind 103 the jukebox type is an ordinary optional text, so XYZ passes. For kind 106,
  // below, it has to be a loaded type, and s3656 and nodename become mandatory.
  checkRow(msg_validate_devicepool_add, k_devicepool,
           "kind=103; " + head + "jukeboxtype 0-14 R1 3652; s3656 0-48 R1 3656; nodename 0-64 R1 3160; " + rest);
  checkRow(msg_validate_devicepool_add, k_devicepool,
           "kind=106; " + head + "jukeboxtype known 3652; s3656 1-48 R1 3656; nodename 1-64 N1 3160; " + rest);
  Request<devicepool> pool(k_devicepool);
  pool.set("dpoolname", "P1");
  pool.set("requestor", "me");
  pool.number("kind", 'x');
  // A kind with no checks of its own gives 3102. Taking the requestor away then gives 3001, so the
  // name and the requestor are tested before the kind.
  EXPECT_EQ(msg_validate_devicepool_add(pool.get()), 3102);
  pool.absent("requestor");
  EXPECT_EQ(msg_validate_devicepool_add(pool.get()), 3001);

  // getfreetape: bit value 8 names the volume, which is then the only check.
  checkRow(msg_validate_tapevolume_getfreetape, k_tapevolume, "flags=8; volumename 1-6 N1 3069");
  // 7 sets the three bits below 8 and leaves 8 clear, so the normal row applies: the pool is
  // mandatory and volumename is not tested.
  checkRow(msg_validate_tapevolume_getfreetape, k_tapevolume,
           "flags=7; tpoolname 1-14 N1 3441; requestor 1-48 N1 3001; devicename 0-14 N1 3129");
}

TEST_F(RequestValidators, OdditiesTheTablesSpecify) {
  Request<privclass> pc(k_privclass);
  // 1021 characters are the most that add accepts here, so the first result below comes from
  // s3846, which is one over its limit of 1024.
  pc.set("privclassname", std::string(1021, 'p'));
  pc.set("requestor", "me");
  pc.set("adminname", "a");
  pc.set("s3846", std::string(1025, 's'));
  EXPECT_EQ(msg_validate_privclass_add(pc.get()), 3711);  // not 3846
  EXPECT_EQ(msg_validate_privclass_update(pc.get()), 3846);
  pc.absent("s3846");
  EXPECT_EQ(msg_validate_privclass_add(pc.get()), 0);
  pc.set("privclassname", std::string(1022, 'p'));
  EXPECT_EQ(msg_validate_privclass_add(pc.get()), 3845);
  // Assign accepts 1024 characters where add has just refused 1022. The call with code 3081 takes
  // the same record through the dispatcher to assign.
  pc.set("privclassname", std::string(1024, 'p'));
  EXPECT_EQ(msg_validate_privclass_assign(pc.get()), 0);
  EXPECT_EQ(msg_validate_privclass(3081, pc.get()), 0);

  Request<node> n(k_node);
  n.set("nodename", "n1");
  n.set("requestor", "a b");  // bad
  n.set("s3163", "t");
  n.set("nodeaddr", "x y");  // bad too
  n.set("groupname", "g");
  // The requestor and nodeaddr both contain a blank. The requestor comes earlier in the row, so
  // the result is 3001 and not 3162.
  EXPECT_EQ(msg_validate_node_add(n.get()), 3001);
  n.set("requestor", "me");
  n.set("nodeaddr", "10.0.0.1");
  n.set("s3165", std::string(49, 'x'));
  // The same 49 characters in s3165 give 2130 from list and 3165 from add.
  EXPECT_EQ(msg_validate_node_list(n.get()), 2130);
  EXPECT_EQ(msg_validate_node_add(n.get()), 3165);

  // job2 update sits at 3899, after the block's other members.
  Request<job2> j(k_job2);
  j.set("jobname", "j");
  j.set("requestor", "me");
  j.set("s3002", "x\"");
  // The double quote is refused at level 2, hence 3002. The record has no jobfoldername, which
  // update allows.
  EXPECT_EQ(msg_validate_job2(3899, j.get()), 3002);
  EXPECT_EQ(msg_validate_job2(3899, j.get()), msg_validate_job2_update(j.get()));

  // Map type 12 reports its members under errors of their own.
  Request<map> m(k_map);
  m.set("requestor", "me");
  m.number("maptype", 12);
  // The record holds only a requestor and the type. Each result names the next missing member:
  // s3884 clears 3931 and s3887 clears 3933.
  EXPECT_EQ(msg_validate_map_add(m.get()), 3931);
  m.set("s3884", "a");
  EXPECT_EQ(msg_validate_map_add(m.get()), 3933);
  m.set("s3887", "b");
  EXPECT_EQ(msg_validate_map_add(m.get()), 0);
  m.set("s3887", std::string(129, 'b'));
  // 129 characters are one too many for either type; type 12 reports its own 3933 and type 16,
  // below, the common 3887.
  EXPECT_EQ(msg_validate_map_list(m.get()), 3933);
  m.number("maptype", 16);
  EXPECT_EQ(msg_validate_map_list(m.get()), 3887);
  m.set("s3887", "a\"");  // refused before the type is read, whatever the type
  m.number("maptype", 3);
  EXPECT_EQ(msg_validate_map_add(m.get()), 3887);

  // A tape volume is unassigned by either name, checked by its count alone.
  struct Unassign {
    const char* s3082;
    const char* volumename;
    short result;
  } unassign[] = {
      {"ABCDEFGH", nullptr, 0},    {"ABCDEFGHI", nullptr, 3082}, {nullptr, nullptr, 3069},
      {nullptr, "V 1", 0},         {nullptr, "VOLUME7", 3069},   {"", "", 3069},
      {"ABCDEFGHI", "V1", 3082},   {"A", "VOLUME7", 3069},       {"A", "", 0},
  };
  // s3082 may have 8 characters and volumename 6. s3082 is judged first, so ABCDEFGHI with V1
  // gives 3082, but a good s3082 does not excuse a volumename of 7. An empty text counts as not
  // given: two of them give 3069, and one beside a good s3082 gives 0. "V 1" passes because
  // characters are not tested.
  for (const Unassign& u : unassign) {
    Request<tapevolume> t(k_tapevolume);
    if (u.s3082) t.set("s3082", u.s3082);
    if (u.volumename) t.set("volumename", u.volumename);
    EXPECT_EQ(msg_validate_tapevolume_unassign(t.get()), u.result)
        << (u.s3082 ? u.s3082 : "-") << " " << (u.volumename ? u.volumename : "-");
    // assign names it the same way, then checks the requestor, the jukebox and the media type.
    short assigned = msg_validate_tapevolume_assign(t.get());
    // The requestor is not set in any case, so a record whose names pass ends at the next check
    // with 3001. A name error is returned before that.
    EXPECT_EQ(assigned, u.result ? u.result : 3001);
  }
  Request<tapevolume> t(k_tapevolume);
  t.setCounted("s3082", "ABCDEFGHI", 4);  // malformed: not counted as a name
  // With length 4 the last counted byte is D and not a NUL. s3082 is then treated as missing and
  // not as too long, and the absent volumename gives 3069.
  EXPECT_EQ(msg_validate_tapevolume_unassign(t.get()), 3069);
  t.set("volumename", "V1");
  t.set("requestor", "me");
  t.set("jukeboxname", "J 1");
  // The malformed s3082 is still in the record and does not matter once there is a good
  // volumename. The blank in jukeboxname passes, and the media type is absent and so not tested.
  EXPECT_EQ(msg_validate_tapevolume_assign(t.get()), 0);
  t.set("mediatype", "XYZ");
  // A media type that is given has to be a loaded one: XYZ gives 3072, and DLT passes below.
  EXPECT_EQ(msg_validate_tapevolume_assign(t.get()), 3072);
  t.set("mediatype", "DLT");
  EXPECT_EQ(msg_validate_tapevolume_assign(t.get()), 0);
  t.absent("jukeboxname");
  // 3236 is the dispatcher's code for assign. Assign requires the jukebox name, which add and
  // update leave optional.
  EXPECT_EQ(msg_validate_tapevolume(3236, t.get()), 3651);
}

}  // namespace TALVANE_UNITY_ID
