// The page model of a report; see TReport.h.
#include "engine/reports/TReport.h"

#include <cstring>

#include "engine/reports/vhdtype.h"

namespace {

// Deletes an iterator when the block ends.
struct IteratorGuard {
  TFormatIterator* iterator;
  ~IteratorGuard() { delete iterator; }
};

// Lines before the format's first skip or page throw; no line is needed for that count, and a
// missing format takes no room.
int32_t unitLines(TAllFormat* format) {
  return format != nullptr ? format->lineCount(nullptr) : 0;
}

}  // namespace

// Units

int32_t TLinesUnit::lineCount() const {
  if (format_ != nullptr) return format_->lineCount(line_);
  return line_ != nullptr ? 1 : 0;
}

TFormatIterator* TLinesUnit::iterator() const {
  if (format_ != nullptr) return format_->iterator(line_);
  return new TNoFormatIterator(line_);
}

// Adds up what the units print before their first skip or throw; placeAll compares this sum with
// the room on the page.
int32_t TMultipleLinesTemplate::lineCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < count(); ++i) n += at(i)->lineCount();
  return n;
}

// Takes over both lists and returns the one that survives, so callers must go on with the result
// and forget both arguments. The units of the first list stay ahead of those of the second, and
// either may be null, which lets a loop start from nothing.
TMultipleLinesTemplate* TMultipleLinesTemplate::join(TMultipleLinesTemplate* into,
                                                     TMultipleLinesTemplate* other) {
  if (into == nullptr) return other;
  if (other == nullptr) return into;
  // The units move: the other template gives them up before it is deleted.
  while (other->count() > 0) into->add(other->detach(0));
  delete other;
  return into;
}

// Null when there is no format or no line to print it for, which callers take as nothing to print.
// Otherwise the caller deletes the list.
TMultipleLinesTemplate* vhreport_lines_template(TAllFormat* format, TLine* line) {
  if (format == nullptr || line == nullptr) return nullptr;
  auto* units = new TMultipleLinesTemplate();
  units->add(new TLinesUnit(line, format));
  return units;
}

// Entities

TReportEntity::~TReportEntity() {
  delete firstLine_;
  // Pages are made with false here because they share the formats and aggregates of the page
  // template; deleting them with one page would pull them away from the next.
  if (owns_) {
    delete aggregates_;
    delete closing_;
    delete opening_;
  }
}

void TReportEntity::setFirstLine(const TLine* line) {
  delete firstLine_;
  // A copy is kept because the report deletes each line once the following one has been processed,
  // while headers may still be made from it later.
  firstLine_ = line != nullptr ? new TLine(*line) : nullptr;
}

// Pages

TPage::TPage(TPageTemplate* pageTemplate, TLine* line, int32_t pageNumber)
    : TLineSet(pageTemplate->settings.pageLength, 0),
      TReportEntity(pageTemplate->aggregates(), pageTemplate->closing(), pageTemplate->opening(),
                    pageTemplate->owner(), false),
      columnHeadingsOn(pageTemplate->settings.columnHeadingsOn),
      pageNumber(pageNumber),
      settings_(&pageTemplate->settings),
      pageLength_(pageTemplate->settings.pageLength),
      headerCount_(unitLines(pageTemplate->opening())),
      footerCount_(unitLines(pageTemplate->closing())),
      columnHeadingsCount_(unitLines(pageTemplate->settings.columnHeadings)) {
  setFirstLine(line);
  // The aggregates are the template's and serve every page in turn, so each new page starts them
  // over.
  if (aggregates_ != nullptr) aggregates_->reset();
}

// Room left for body lines. An open page holds back its footer, and also its header and headings
// until these are inserted. With 50 free lines, a footer of 2, a header of 3 and 1 heading line,
// 44 are usable; once the header is in, only the footer is held back.
int32_t TPage::usableLines() const {
  int32_t usable = freeLines();
  if (open != 0) {
    usable -= footerCount_;
    if (headerPrinted_ == 0) {
      usable -= headerCount_ + (columnHeadingsOn != 0 ? columnHeadingsCount_ : 0);
    }
  }
  return usable > 0 ? usable : 0;
}

void TPage::appendLine(TLine* line) {
  // Never beyond the page length: the placing routines check the room first.
  if (line == nullptr) return;
  // The line is taken over in either case: the page owns it or it is deleted here, so the caller
  // must not touch it afterwards.
  if (count() >= pageLength_ || !addLeaf(line)) delete line;
}

TMultipleLinesTemplate* TPage::closingLines(TLine*) {
  if (open == 0) return nullptr;
  // While a line is being processed, lastLine() is still the record before it, so the footer of a
  // page that this line pushes out is made from the earlier record.
  TLine* line = hasBody != 0 ? owner_->lastLine() : &blank_;
  return vhreport_lines_template(closing_, line);
}

TMultipleLinesTemplate* TPage::openingLines() {
  if (open == 0) return nullptr;
  // The header is made from the line the page was started with, even though it is inserted only
  // after the body.
  TLine* line = hasBody != 0 && firstLine_ != nullptr ? firstLine_ : &blank_;
  TMultipleLinesTemplate* units = vhreport_lines_template(opening_, line);
  if (columnHeadingsOn != 0) {
    units = TMultipleLinesTemplate::join(
        units, vhreport_lines_template(settings_->columnHeadings, line));
  }
  return units;
}

// Returns 0 when the iterator is used up and 1 when the page has to end, through lack of room or a
// page throw. The iterator keeps its position, so printSingle can go on with the same one on the
// next page.
int TPage::place(TFormatIterator* iterator) {
  int32_t remaining = usableLines();
  for (;;) {
    switch (iterator->state()) {
      case kIteratorLine:
        // Tested before next() is called, so a line that finds no room stays in the iterator.
        if (remaining == 0) return 1;
        appendLine(iterator->next(pageNumber));
        --remaining;
        break;
      case kIteratorPageThrow:
        // Moves past the throw; otherwise the next page would stop at the same unit again.
        iterator->takeUnit();
        return 1;
      case kIteratorSkip: {
        auto* skip = static_cast<TSkipLinesFormat*>(iterator->takeUnit());
        // Skipped lines never carry over to the next page.
        const int32_t n = skip->count() < remaining ? skip->count() : remaining;
        // A skip of 5 with 3 lines remaining gives 3 blank lines, and the other 2 are dropped.
        for (int32_t i = 0; i < n; ++i) appendLine(new TBlankLine());
        remaining -= n;
        break;
      }
      default:
        return 0;
    }
  }
}

// Places units from *next on and leaves *next at the first one not yet handled. On a return of 1,
// an unchanged *next means that the unit did not fit at all, which the callers use to tell a full
// page from progress.
int TPage::placeUnits(TMultipleLinesTemplate* units, int32_t* next) {
  for (; *next < units->count(); ++*next) {
    TLinesUnit* unit = units->at(*next);
    // A unit is not begun unless its lines up to the first skip or throw fit, so those lines are
    // not split between pages.
    if (usableLines() < unit->lineCount()) return 1;
    IteratorGuard guard{unit->iterator()};
    const int answer = place(guard.iterator);
    if (answer != 0) hasBody = 1;
    if (answer == 1) {
      // A page throw as the unit's last item; the lines of a unit that ran out of room before
      // its end are left off (the checks before a run refuse such reports).
      ++*next;
      return 1;
    }
    hasBody = 1;
  }
  return 0;
}

int TPage::placeAll(TMultipleLinesTemplate* units) {
  if (units == nullptr) return 0;
  // All or nothing: on 1 no line has been placed, so the caller can start a new page and offer the
  // same units again.
  if (usableLines() < units->lineCount()) return 1;
  int32_t next = 0;
  while (next < units->count()) placeUnits(units, &next);
  hasBody = 1;
  return 0;
}

// Inserts the header and column headings above a body that is already placed. It runs when the
// page closes or just before a trailer follows the body, and headerPrinted_ keeps the second call
// from inserting them twice.
void TPage::insertHeader() {
  if (headerPrinted_ != 0) return;
  TMultipleLinesTemplate* units = openingLines();
  if (units == nullptr) return;
  headerPrinted_ = 1;
  // Counts up with each inserted line so that they keep their order. On the first page headerIndex
  // lies behind the title, which puts the header below it.
  int32_t at = headerIndex;
  for (int32_t i = 0; i < units->count(); ++i) {
    IteratorGuard guard{units->at(i)->iterator()};
    // Stops at the first skip or page throw, the same point up to which headerCount_ was counted,
    // so the header does not outgrow the room held back for it.
    while (guard.iterator->state() == kIteratorLine) {
      TLine* line = guard.iterator->next(pageNumber);
      if (line == nullptr) continue;
      // A header with no room left on the page is left off.
      if (count() >= pageLength_ || !insertLeaf(at, line)) {
        delete line;
        continue;
      }
      ++at;
    }
  }
  delete units;
}

// Order matters here: the header goes in first so that the free lines are right, then the filler,
// the footer, and blanks up to the full page length.
void TPage::close() {
  if (open != 0) {
    insertHeader();
    if (settings_->footerAtBottom != 0 && freeLines() - footerCount_ > 0) {
      // Pushes the footer to the bottom: with 10 free lines and a footer of 2, 8 blank lines go in
      // and the footer takes the last two.
      for (int32_t n = freeLines() - footerCount_; n > 0; --n) appendLine(new TBlankLine());
    }
    // Must be asked for before open is cleared, because a page that is not open gives no closing
    // lines.
    TMultipleLinesTemplate* units = closingLines(nullptr);
    // With open at 0 usableLines() no longer holds back the footer's lines, so the footer can go
    // into them.
    open = 0;
    if (units != nullptr) {
      for (int32_t i = 0; i < units->count(); ++i) {
        IteratorGuard guard{units->at(i)->iterator()};
        place(guard.iterator);
      }
      delete units;
    }
    open = 1;
  }
  while (count() < pageLength_) appendLine(new TBlankLine());
}

// The page template

TMultipleLinesTemplate* TPageTemplate::closingLines(TLine*) { vhdtype_stop("vhpgtmpl", 303); }

TMultipleLinesTemplate* TPageTemplate::openingLines() { vhdtype_stop("vhpgtmpl", 346); }

TPage* TPageTemplate::newPage(TLine* line) {
  // The number is used and then raised: from 5 on, pages get 5, 6, 7. The caller owns the page.
  return new TPage(this, line, settings.nextPageNumber++);
}

// Sections

int TSectionBreak::check(const TLine* line) {
  // The end of the report counts as a break in every section, so that all the footers are printed.
  if (line == nullptr) {
    seen_ = 0;
    return 1;
  }
  bool differs = false;
  if (evaluated_ != 0) {
    // The value as evaluated for the line; one of another length differs.
    int32_t n = 0;
    const char* bytes = vhrptlin_value(&value_, line->data(), line->length(), &n);
    if (previous_.equals(bytes, n) == 0) {
      if (n != previous_.length()) previous_.allocate(n);
      if (n > 0) std::memcpy(previous_.data(), bytes, static_cast<size_t>(n));
      differs = true;
    }
  } else {
    // The field's bytes, blanks where the record ends inside it.
    const char* data = line->data();
    // May be zero or negative for a short record, which then compares as blanks. A record of 12
    // bytes with a field at offset 10 and length 4 gives two bytes and two blanks.
    const int32_t held = line->length() - offset_;
    if (previous_.length() != length_) previous_.allocate(length_);
    char* value = previous_.data();
    for (int32_t i = 0; i < length_; ++i) {
      const char byte = i < held ? data[offset_ + i] : ' ';
      if (value[i] != byte) {
        // The stored value is overwritten while comparing, so a second check with the same line
        // finds no difference. Check each line once.
        value[i] = byte;
        differs = true;
      }
    }
  }
  // The first line breaks even if its value equals what the storage happens to hold.
  const int changed = differs || seen_ == 0 ? 1 : 0;
  seen_ = 1;
  return changed;
}

TMultipleLinesTemplate* TSection::closingLines(TLine* line) {
  TMultipleLinesTemplate* units = nullptr;
  // The footer belongs to the section that is ending, so it is made from the last record, not from
  // the line that caused the break.
  if (closing_ != nullptr && owner_->lastLine() != nullptr) {
    units = vhreport_lines_template(closing_, owner_->lastLine());
  }
  // Needed even without a footer: openingLines() makes the next header from this line. At the end
  // of the report the line is null, which leaves openingLines() nothing to print.
  setFirstLine(line);
  return units;
}

TMultipleLinesTemplate* TSection::openingLines() {
  return vhreport_lines_template(opening_, firstLine_);
}

void TSections::addSection(TSection* section) {
  // Sections are added from the outermost in; this keeps the index of the first one whose header
  // is repeated.
  if (section->repeated() && firstRepeated < 0) firstRepeated = count();
  if (section->repeated()) hasRepeatedHeaders = 1;
  if (!add(section)) delete section;
}

void TSections::checkBreaks(const TLine* line) {
  breakLevel = -1;
  // Every section checks, so that each keeps the line's value.
  for (int32_t i = 0; i < count(); ++i) {
    // Keeps the lowest index that changed. If sections 1 and 2 of three change, the level is 1,
    // and process closes and reopens both.
    if (at(i)->checkBreak(line) != 0 && breakLevel < 0) breakLevel = i;
  }
}

// The detail filter

TLinesUnit* TDetailFilter::unitFor(TLine* line, TFormat* noFormat) const {
  // Mode 0 prints no detail lines; null tells the caller there is no unit to add.
  if (mode_ == 0) return nullptr;
  return new TLinesUnit(line, format_ != nullptr ? static_cast<TFormat*>(format_) : noFormat);
}

// The report

TReport::TReport(const TReportParts& parts)
    : TReportEntity(parts.trailerAggregates, parts.trailer, parts.title, nullptr, true),
      pageTemplate_(this, parts.pageAggregates, parts.pageHeader, parts.pageFooter,
                    TPageSettings{parts.columnHeadings, parts.page.footerAtBottom,
                                  parts.page.pageLength, parts.pageStart,
                                  parts.page.columnHeadingsOn}),
      detailFilter_(parts.detail, parts.detailPrinted != 0 ? 1 : 0),
      sections_(parts.sectionCount > 0 ? parts.sectionCount : 0),
      trailerOnNewPage_(parts.trailerOnNewPage) {
  for (int32_t i = 0; i < parts.sectionCount; ++i) {
    const TReportParts::Section& s = parts.sections[i];
    sections_.addSection(new TSection(this, s.aggregates, s.header, s.footer, s.offset, s.length,
                                      s.repeated, s.value));
  }
}

TReport::~TReport() {
  delete page_;
  delete finished_;
  delete lastLine_;
}

TMultipleLinesTemplate* TReport::closingLines(TLine* line) {
  return vhreport_lines_template(closing_, line != nullptr ? line : lastLine_);
}

TMultipleLinesTemplate* TReport::openingLines() {
  return vhreport_lines_template(opening_, firstLine_);
}

void TReport::finishPage() {
  page_->close();
  if (finished_ == nullptr) finished_ = new TLineSet(4, 4);
  // The page now belongs to the finished set. page_ is null until the caller makes a new one.
  finished_->addNested(page_);
  page_ = nullptr;
}

// Closes the current page and starts another. With repeat 0 the new page is not open: it gets no
// header or footer, as the pages a title or trailer runs over to need.
void TReport::newPage(TLine* line, int repeat) {
  finishPage();
  page_ = pageTemplate_.newPage(line);
  if (repeat == 0) {
    page_->open = 0;
    return;
  }
  if (sections_.repeatActive != 0) {
    TMultipleLinesTemplate* units = repeatedHeaders();
    if (units != nullptr) {
      int32_t next = 0;
      while (next < units->count()) {
        // Repeated headers that do not fit a fresh page are left off.
        const int32_t from = next;
        if (page_->placeUnits(units, &next) == 0) break;
        if (next == from) ++next;
      }
      delete units;
    }
  }
}

TMultipleLinesTemplate* TReport::repeatedHeaders() {
  const int32_t first = sections_.firstRepeated;
  // Only sections outside the break are repeated, since the broken ones print new headers anyway.
  // With three sections, the first repeated one at 0 and a break at 2, headers 0 and 1 are
  // repeated; without a break all three are.
  const int32_t level = sections_.breakLevel < 0 ? sections_.count() : sections_.breakLevel;
  if (first < 0 || level <= first) return nullptr;
  TMultipleLinesTemplate* units = nullptr;
  for (int32_t i = first; i < level; ++i) {
    units = TMultipleLinesTemplate::join(units, sections_.at(i)->openingLines());
  }
  return units;
}

// Spreads units over as many pages as they need. fresh says that the current page was just
// started, so that a unit which still does not fit is known to be too long. The caller keeps the
// units.
void TReport::placeOverPages(TMultipleLinesTemplate* units, TLine* line, bool fresh) {
  if (units == nullptr) return;
  int32_t next = 0;
  for (;;) {
    const int32_t from = next;
    if (page_->placeUnits(units, &next) == 0) return;
    if (next == from && fresh) {
      // A unit longer than a fresh page is left off rather than started over without end.
      ++next;
      continue;
    }
    newPage(line, 1);
    fresh = true;
  }
}

void TReport::printSingle(TMultipleLinesTemplate* units, TLine* line) {
  if (units == nullptr) return;
  for (int32_t i = 0; i < units->count(); ++i) {
    // One iterator serves the whole unit across page changes, so printing goes on where the last
    // page ended.
    IteratorGuard guard{units->at(i)->iterator()};
    int32_t emptyPages = 0;
    while (guard.iterator->state() != kIteratorEnd) {
      const int32_t before = page_->count();
      if (page_->place(guard.iterator) == 1) newPage(line, 0);
      // A page that takes no line of a line that wants one is a page too small to hold it.
      emptyPages = page_->count() == before && guard.iterator->state() == kIteratorLine
                       ? emptyPages + 1 : 0;
      if (emptyPages > 1) break;
    }
  }
  delete units;
}

void TReport::start(TLine* line) {
  started_ = true;
  setFirstLine(line);
  page_ = pageTemplate_.newPage(line);
  // The title is printed with the page not open, so no lines are held back for header and footer.
  page_->open = 0;
  printSingle(openingLines(), line);
  if (aggregates_ != nullptr) aggregates_->reset();
  // The title may have run over to another page; this marks where it ends on the page now current,
  // and the header goes in there.
  page_->headerIndex = page_->count();
  page_->open = 1;
  // The first page always carries the column headings.
  page_->columnHeadingsOn = 1;
}

// Handles one line, or the end of the report when it is null. The order is fixed: footers of the
// ending sections, reset of their aggregates, new headers with the detail line, and last the
// line's own accumulation, so that footers do not yet count the new line.
void TReport::process(TLine* line) {
  sections_.checkBreaks(line);
  const int32_t level = sections_.breakLevel;
  const int32_t sectionCount = sections_.count();
  // A detail line without a break that fits the page is placed as it is (no units are made).
  if (level < 0 && line != nullptr && placeDetail(line)) {
    accumulate(line);
    return;
  }
  TMultipleLinesTemplate* units = nullptr;
  if (level >= 0) {
    // Off while the footers are placed, so a page change among them does not repeat the headers of
    // sections.
    sections_.repeatActive = 0;
    TMultipleLinesTemplate* closing = nullptr;
    // Inner sections close first: a break at level 0 of three gives footers 2, 1, 0. closingLines
    // also hands each section its new first line, so it has to run before openingLines below.
    for (int32_t i = sectionCount - 1; i >= level; --i) {
      closing = TMultipleLinesTemplate::join(closing, sections_.at(i)->closingLines(line));
    }
    placeOverPages(closing, line, false);
    delete closing;
    for (int32_t i = level; i < sectionCount; ++i) {
      // Only now, because the footer lines are made while they are being placed and the aggregates
      // must still hold the ended section's values.
      if (sections_.at(i)->aggregates() != nullptr) sections_.at(i)->aggregates()->reset();
    }
    sections_.repeatActive = sections_.hasRepeatedHeaders;
    // Headers run the other way, from the outermost section in.
    for (int32_t i = level; i < sectionCount; ++i) {
      units = TMultipleLinesTemplate::join(units, sections_.at(i)->openingLines());
    }
  }
  TLinesUnit* detail = line != nullptr ? detailFilter_.unitFor(line, &noFormat_) : nullptr;
  if (detail != nullptr) {
    auto* detailUnits = new TMultipleLinesTemplate();
    detailUnits->add(detail);
    units = TMultipleLinesTemplate::join(units, detailUnits);
  }
  // Headers and the first detail line go in together or not at all, so a header is not left alone
  // at the foot of a page.
  if (units != nullptr && page_->placeAll(units) == 1) {
    newPage(line, 1);
    // More than a fresh page holds (the checks before a run refuse it): unit by unit.
    if (page_->placeAll(units) == 1) placeOverPages(units, line, true);
  }
  delete units;
  if (line != nullptr) accumulate(line);
}

bool TReport::placeDetail(TLine* line) {
  // True although nothing is placed: the line is dealt with, and process still has to accumulate
  // it.
  if (detailFilter_.mode() == 0) return true;
  TAllFormat* detail = detailFilter_.format();
  if (detail == nullptr) {
    if (page_->usableLines() < 1) return false;
    // The page needs a line of its own, because the report keeps the original as lastLine_ and
    // deletes it later.
    page_->appendLine(new TLine(*line));
  } else {
    // Only a format of printed lines: skips and page throws take the units' road.
    const int32_t n = detail->count();
    // lineCount stops at the first skip or throw, so it equals the number of units only if all of
    // them are printed lines.
    if (detail->lineCount(line) != n || page_->usableLines() < n) return false;
    for (int32_t i = 0; i < n; ++i) page_->appendLine(detail->at(i)->line(line, page_->pageNumber));
  }
  page_->hasBody = 1;
  return true;
}

// Each line counts once at every level: in each section that has aggregates, in the page's and in
// the report's.
void TReport::accumulate(TLine* line) {
  for (int32_t i = 0; i < sections_.count(); ++i) {
    if (sections_.at(i)->aggregates() != nullptr) sections_.at(i)->aggregates()->accumulate(line);
  }
  if (pageTemplate_.aggregates() != nullptr) pageTemplate_.aggregates()->accumulate(line);
  if (aggregates_ != nullptr) aggregates_->accumulate(line);
}

// Takes over the line and returns the pages it completed, or null if there were none; the caller
// owns that set.
TLineSet* TReport::addLine(TLine* line) {
  finished_ = nullptr;
  if (!started_) start(line);
  process(line);
  // The previous line has to live until here, because process makes section and page footers from
  // it.
  delete lastLine_;
  lastLine_ = line;
  TLineSet* pages = finished_;
  finished_ = nullptr;
  return pages;
}

TLineSet* TReport::finish() {
  finished_ = nullptr;
  // Without a single line there is no page either, so nothing is returned, not even a title or
  // trailer.
  if (lastLine_ == nullptr) return nullptr;
  // A null line breaks every section: the footers still due are printed, with no headers or detail
  // after them.
  process(nullptr);
  TMultipleLinesTemplate* trailer = closingLines(nullptr);
  if (trailer != nullptr) {
    if (page_->freeLines() == pageTemplate_.settings.pageLength) {
      // On a page that has no lines yet the trailer stands alone, without header or footer.
      page_->open = 0;
    } else if (trailerOnNewPage_ == 0) {
      // The header must go in while the page is still open, since openingLines gives nothing
      // afterwards. Clearing open then leaves the footer's lines to the trailer, and close()
      // prints no page footer.
      page_->insertHeader();
      page_->open = 0;
    } else {
      newPage(nullptr, 0);
    }
    printSingle(trailer, nullptr);
  }
  if (page_->freeLines() == pageTemplate_.settings.pageLength) {
    // An empty page is dropped, so the report does not end with a blank one.
    delete page_;
    page_ = nullptr;
  } else {
    finishPage();
  }
  TLineSet* pages = finished_;
  finished_ = nullptr;
  return pages;
}
