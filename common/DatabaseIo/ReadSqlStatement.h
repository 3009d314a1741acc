// The base of every statement that reads rows from a database: the select texts of a table
// read, the description of the result columns and the record layout completed from them, the
// set-of-values record descriptor of the records it makes, and the one place where fetched rows
// become records (unloadBindBuffer), with the messages about truncated, converted and over-long
// values and records.
//
// Two ways of reading into the stage buffers of a database read stage: pipelined (the reading
// thread fetches into three bind buffers while unloading activities, one at a time on the
// statement's own sequencer, turn the filled ones into records in row order) and serial (a table
// with a large-object column, or a statement that reads directly). readIntoBuffer reads one
// fetch into a caller's memory.
//
// A pipelined read whose rows are all written by the statement's plan (fixed places, copies and
// direct conversions) unloads in parallel once the plan is known: the reading thread and two
// helper activities take turns, one at a time, to fetch a bind buffer and give its rows their
// places in the stage buffers (every record has the plan's length); out of its turn each thread
// writes the rows it fetched itself, so that no bind buffer's rows are read on another
// processor than the one that wrote them. The rows that need the value-by-value way, the
// messages, the hand-on of stage buffers and the return of bind buffers follow in row order
// (OrderedStep), on whichever thread finishes the step before them. A helper dropped by an
// aborted scheduler takes no turn; the others take them all.
//
// The DBMS statements supply the describe (doDescribeColumns) and the fetch
// (fetchIntoBindBuffer); everything between a filled bind buffer and a finished stage buffer is
// done here. The flags shared between the reading thread and the unloading activities are
// atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/FieldHandling/UpdatableFieldSet.h"

class ActivitySequencer;
class BindBufferValueReader;
class DBInBuffer;
class SetOfValuesRecordDescriptor;
struct FixedValuePlace;
class ValueFormatConversionInfo;
class ValueFormatConverter;

// What a null value of one bound column becomes, and the converter of a present one.
struct NullReplacement {
  bool hasNullIndicator = false;
  unsigned char* blanks = nullptr;  // owned; length bytes of 0x20
  int32_t length = 0;
  ValueFormatConverter* converter = nullptr;  // the bind field's
};

// A bind field's conversion called straight for the values of one fixed place: a plain function
// over the converter's state, found once per statement. It answers true when it filled the
// place exactly as the converter and the place's fill would, without a problem; on false the
// row is written again the general way.
struct DirectConversion {
  using Function = bool (*)(ValueFormatConversionInfo* info, const unsigned char* value,
                            uint32_t length, unsigned char* place, uint32_t placeLength);
  // The column's values of a block of rows: data slots of length bytes and 2-byte indicators,
  // stride bytes from row to row.
  struct Column {
    const unsigned char* data;
    const unsigned char* indicators;
    size_t stride;
    uint32_t length;
  };
  // The same conversion over rows rows, each value into its place (recordLength bytes from
  // record to record): answers the leading rows whose indicators are 0 and whose values were
  // written as function would write them; the places of the rows after are left undefined.
  using Rows = int32_t (*)(ValueFormatConversionInfo* info, const Column& column, int32_t rows,
                           unsigned char* place, uint32_t recordLength, uint32_t placeLength);
  // One column of a block for Together: its slots, its conversion, and its place's offset in
  // the record and length.
  struct Placed {
    Column column;
    const DirectConversion* conversion;
    uint32_t offset;
    uint32_t placeLength;
  };
  // Several columns whose conversions have this same function over rows rows in one pass (a
  // row's values one after the other): answers the leading rows each of whose values is present
  // and was written as function would write it, as rows would for each column alone.
  using Together = int32_t (*)(const Placed* columns, int32_t count, int32_t rows,
                               unsigned char* record, uint32_t recordLength);
  Function function = nullptr;
  Rows rows = nullptr;  // optional
  Together together = nullptr;  // optional, with rows
  ValueFormatConversionInfo* info = nullptr;
};

class ReadSqlStatement : public virtual IOSqlStatement {
 public:
  ReadSqlStatement();
  // Deletes the record descriptor, the sequencer, the null replacements and the in-buffer.
  ~ReadSqlStatement() override;

  // Sets the SQL text to select all columns of the table.
  void setTableName(const std::string& tableName) override;
  // Sets the SQL text to select the columns of the table.
  void setTableNameAndColumns(const std::string& tableName,
                              const std::vector<std::string>& columnNames) override;
  void setSqlText(const std::string& sqlText) override { IOSqlStatement::setSqlText(sqlText); }
  void setRecordLayout(const RecordLayout& layout) override {
    IOSqlStatement::setRecordLayout(layout);
  }

  // Reads every row into the stage buffers of the manager, pipelined or serially; marks the
  // last buffer (unless told not to) and hands it on. A cancelled manager ends it quietly.
  virtual void read(StageBufferManager* stageBuffers, MessageWriterInterface& writer);
  // One fetch into the caller's area: bytesUsed and records tell what came (0 records at the
  // end of the result). The area must hold one fetch's records.
  virtual void readIntoBuffer(unsigned char* area, uint32_t size, uint32_t& bytesUsed,
                              uint32_t& records, MessageWriterInterface& writer);
  // Turns the rows of a filled bind buffer into records and gives the buffer back.
  virtual void unloadBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer);
  // One step of a parallel unloading, defined with the read.
  struct OrderedStep;
  // The work of a thread of a parallel unloading: takes turns (a fetch and the places of its
  // rows) and writes the rows of each between them, until the turns are over. Throws nothing.
  void takeTurns();
  // Whether the DBMS statement reads rows straight into record areas (readIntoBuffer of its
  // own).
  virtual bool readsDirectly() { return false; }
  // The parameter tree of the function module the statement calls, described once (the SAP
  // read statement builds it); the statement keeps it.
  virtual FunctionModuleParameterInfoTree* getFunctionModuleParameterInfoTree(
      MessageWriterInterface& writer);
  // No statement implements it: an internal error.
  virtual void refusedOperation();
  // The DBMS completes the descriptions for the input adapter and answers them.
  virtual const ColumnList& completeColumnDescriptions(MessageWriterInterface& writer) = 0;
  // After the description: a DBMS that reads large objects only after the other columns
  // reorders the columns here.
  virtual void arrangeLargeObjectColumns(MessageWriterInterface& writer) {}

  // Stage buffer bytes = record length x rows per binding buffer; record area 10 records.
  uint32_t getBufferSizes(uint32_t& bufferBytes, uint32_t& recordAreaBytes,
                          uint32_t& recordLength, uint32_t& first, uint32_t& second) override;
  bool initialiseBindFieldInformation(const FieldInformation& field,
                                      const ColumnInformation& column,
                                      BindFieldInformation& bindField) override;
  void afterBindFieldInformation() override;
  void beforeBindFieldInformation() override;

  // The result columns; none described yet throws RuntimeExceptionWithStatus.
  const ColumnList& getColumnDescriptions() const;
  // Describes once; a result without columns throws 1958.
  const ColumnList& describeColumns(MessageWriterInterface& writer);
  // Describes, completes the layout and binds the columns, once.
  void prepare(MessageWriterInterface& writer);
  // Makes the set-of-values descriptor of the records, once.
  void createRecordDescriptor();
  void setMarkLastBuffer(bool mark) { m_markLastBuffer = mark; }
  bool isPartitionedRead() const { return m_partitionedRead; }
  bool isPrepared() const { return m_prepared; }

 protected:
  // The DBMS fills m_columnDescriptions with the result columns.
  virtual void doDescribeColumns(MessageWriterInterface& writer) = 0;
  // The SAP read statement builds the function module's parameter tree; elsewhere an internal
  // error.
  virtual void createFunctionModuleParameterInfoTree();
  virtual std::string getSelectModifier() { return std::string(); }
  virtual std::string createSelectAllSqlStatement(const std::string& tableName);
  virtual std::string createSelectSqlStatement(const std::string& tableName,
                                               const std::vector<std::string>& columnNames);
  // Pipelined unless the statement reads directly or a column is a large object.
  virtual bool usesPipelinedRead();
  // The direct form of a converted column's converter, for the DBMS whose converters have one;
  // false: the column's values go through the converter.
  virtual bool findDirectConversion(ValueFormatConverter* converter,
                                    DirectConversion& conversion) {
    return false;
  }
  // The DBMS fetches the next rows into the buffer (its row count or used length) and answers
  // whether any came.
  virtual bool fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer) = 0;
  // Reports the value problems of one record: a summary with one message per column.
  void convertRow(const uint32_t* statuses, MessageWriterInterface& writer,
                  const unsigned char* record, uint32_t recordLength,
                  const NewFieldValue* values) override;

  // The steps of reading.
  bool takeStageBuffer();
  // The pieces a thread placed in its turn, defined with the read.
  struct PiecesInHand;
  // takeStageBuffer beside the pieces in hand: while no stage buffer is free, writes them.
  bool takeStageBufferBesidePieces(PiecesInHand& hand);
  bool adoptStageBuffer(DataBuffer* buffer);
  void handOnStageBuffer();
  void readSerially(MessageWriterInterface& writer);
  void fetchAndUnload(MessageWriterInterface& writer);
  int32_t fetchOneBindBuffer(MessageWriterInterface& writer);
  int32_t dispatchUnloadings(MessageWriterInterface& writer);
  void reportRecordProblems(uint32_t flags, const unsigned char* record, uint32_t bytesWritten,
                            MessageWriterInterface& writer);
  StatusMessage* createValueProblemSummary();
  void setPartitionedRead(bool partitioned) { m_partitionedRead = partitioned; }

  ColumnList m_columnDescriptions;
  DBInBuffer* m_inBuffer = nullptr;               // owned
  NullReplacement* m_nullReplacements = nullptr;  // owned, one per bound column
  bool m_partitionedRead = false;
  ActivitySequencer* m_unloadingSequencer;  // owned
  std::atomic<bool> m_noMoreRows{false};
  std::atomic<bool> m_allRowsHandedOver{false};
  bool m_markLastBuffer = true;
  CarryOverStore m_carryOver;
  bool m_prepared = false;

  // The working arrays of an unloading, sized once per binding (one unloading at a time); a
  // statement that reads directly composes its records through them too.
  void sizeUnloadArrays();
  // The parallel unloading: its steps in order and the state they share (ParallelUnloading).
  struct ParallelUnloading;
  std::unique_ptr<ParallelUnloading> m_parallel;
  // Set by an unloading once the plan writes every row of a fixed-length buffer in place and no
  // row can change it any more: the reading thread may then unload in parallel.
  std::atomic<bool> m_planSettled{false};
  std::vector<NewFieldValue> m_values;
  std::vector<ValueFormatConverter*> m_converters;
  std::vector<uint32_t> m_statuses;
  std::vector<unsigned char> m_indicators;
  std::vector<int32_t> m_valuePositions;
  std::vector<unsigned char> m_largeObjectFields;
  std::vector<uint32_t> m_fieldStatuses;
  // Records of fixed values only (no large object among them) are written in place straight
  // from the bind buffer: the places by value slot and the record's length (0: every record is
  // built through m_values).
  std::vector<FixedValuePlace> m_fixedPlaces;
  uint32_t m_fixedRecordLength = 0;
  bool m_fixedUnloadPrepared = false;

  // One step of writing a row into its record, planned once per statement: a run of columns
  // whose bind bytes are the record's bytes, side by side in the bind row and in the record (one
  // copy when each value of the run fills its slot), a column with a null indicator (indicator
  // and value), or a column whose value is converted.
  // A run whose length slots and indicator slots lie side by side tells a row that fills it at
  // once: by the bytes of those slots, equal to the ones of a row found to fill it.
  struct UnloadStep {
    enum Kind : uint8_t { kCopyRun, kNullable, kConvert };
    Kind kind;
    int32_t column;   // the (first) bind column
    int32_t columns;  // the columns of a run
    uint32_t offset;  // where a run starts in the record
    uint32_t length;  // the bytes of a run
    int32_t place;    // the value's place (a nullable column's indicator is the place before)
    uint32_t lengthBytes = 0;     // a run's length slots side by side: their bytes
    uint32_t indicatorBytes = 0;  // the same for its indicator slots (0: the length slots)
    bool slotsSideBySide = false;
    // The indicator slots right behind the length slots, or the length slots themselves.
    bool slotsInOneBlock = false;
    bool filledSlotsKnown = false;
    uint32_t filledSlots = 0;  // where the slot bytes of a filled run are kept
    DirectConversion direct = {};  // a converted column's, when its converter has one
  };
  std::vector<UnloadStep> m_unloadSteps;
  std::vector<unsigned char> m_filledSlotBytes;
  // Every step a run with its slots side by side or a column converted directly, in a row-wise
  // buffer: the rows whose runs are filled and whose converted values are present and fit are
  // written block by block (writeRowsDirectly).
  bool m_rowsWrittenDirectly = false;
  // With m_rowsWrittenDirectly, rows without length slots and with 2-byte indicators whose
  // converted columns all convert whole blocks (DirectConversion::rows): the rows are written
  // column by column, a slice of rows at a time.
  bool m_rowsWrittenByColumn = false;
  // writeRowsDirectly's slots of each step in the reader's current row, taken once a call.
  struct StepSlots {
    const unsigned char* data;
    const unsigned char* lengths;
    const unsigned char* indicators;
  };
  std::vector<StepSlots> m_stepSlots;
  // writeRowsByColumn's converted columns that convert together (the first step's Together),
  // their slots set for each slice; the steps converted by Together are marked in
  // m_convertedTogether.
  std::vector<DirectConversion::Placed> m_togetherColumns;
  std::vector<unsigned char> m_convertedTogether;

 private:
  // Plans the in-place writing of rows read by reader (positioned on a buffer's first row).
  void prepareFixedUnload(const SetOfValuesRecordDescriptor* descriptor,
                          const BindBufferValueReader& reader);
  // Whether the runs of the plan lie side by side in the bind rows the reader walks.
  // positions: the value positions of the columns (m_valuePositions, or a copy of them).
  bool runsAreContiguous(const BindBufferValueReader& reader,
                         const std::vector<int32_t>& positions) const;
  // Writes the reader's current row as a record at record, the statuses of converted values in
  // m_statuses; false when a conversion reported a problem.
  bool writeFixedRecord(const BindBufferValueReader& reader, unsigned char* record);
  // Writes one column's value (or blanks for a null) into its place, without conversion.
  void copyFixedValue(const BindBufferValueReader& reader, int32_t column, unsigned char* record);
  // Whether each value of the run in the reader's current row is present and fills its slot.
  bool fillsRun(const BindBufferValueReader& reader, UnloadStep& step);
  // With m_rowsWrittenDirectly: writes the records of up to rows rows from the reader's current
  // row on at record, as long as each row's slots show filled runs and its converted values are
  // present and written cleanly; answers the rows written.
  int32_t writeRowsDirectly(const BindBufferValueReader& reader, int32_t rows,
                            unsigned char* record);
  // writeRowsDirectly's way from the slots of each step in the first row (slots) on, with
  // together as the room for the columns converted together; reads the plan alone, so that
  // pieces of rows are written by several threads at once.
  int32_t writeRowsFrom(const BindBufferValueReader& reader, const StepSlots* slots,
                        DirectConversion::Placed* together, int32_t rows,
                        unsigned char* record) const;
  // writeRowsFrom's way with m_rowsWrittenByColumn.
  int32_t writeRowsByColumn(const BindBufferValueReader& reader, const StepSlots* slots,
                            DirectConversion::Placed* together, int32_t rows,
                            unsigned char* record) const;
  // Whether the plan settled as m_planSettled says (after an unloading of a fixed-length buffer).
  bool planIsSettled(const BindBufferValueReader& reader) const;
  // The parallel unloading on the reading thread: starts the helpers, takes turns beginning with
  // first (a filled bind buffer), and once the turns are over and every step is finished answers
  // the bind buffer that was not one for pieces (null: none); a failed fetch passes on then.
  BindBuffer* readInTurns(BindBuffer* first, MessageWriterInterface& writer);
  // One turn: the next bind buffer (the first, else a fetch) and the places of its rows as
  // pieces in hand; false when the turns are over (no more rows, finished, or a buffer that is
  // not one for pieces).
  bool takeTurn(MessageWriterInterface& writer, PiecesInHand& hand);
  // Writes the next piece in hand (false: none is left).
  bool writePieceInHand(PiecesInHand& hand);
  // Writes the piece's rows that the plan writes block by block and hands the piece on to be
  // finished in order; nothing when another thread took it first. Throws nothing.
  void unloadPieceInParallel(OrderedStep& step);
  // In turn: gives the rows of a filled bind buffer their places as pieces in hand (false: this
  // buffer is not one for pieces), moves the current stage buffer into a hand-on step, appends
  // a step in order; and, once the turns are over, waits until every step has been finished.
  bool dispatchPieces(BindBuffer* buffer, MessageWriterInterface& writer, PiecesInHand& hand);
  void closeStageBuffer(MessageWriterInterface& writer);
  void appendStep(std::unique_ptr<OrderedStep> step, bool done);
  void finishParallelUnloading();
  // Waits for the oldest unloading handed to the sequencer and lets it go; one that will never
  // run (dropped by an aborted scheduler) is run on this thread (false: none is out).
  bool awaitOldestUnloading();
  // The same for every unloading out, oldest first, until the sequencer is idle.
  void awaitUnloadings();
  // Marks a step's parallel part done and finishes, on this thread, every step in order whose
  // turn has come, unless another thread already does.
  void stepDone(OrderedStep& step);
  // The same for the steps already done (and done, when given), unless another thread already
  // finishes steps.
  void finishDueSteps(OrderedStep* done = nullptr);
  // Finishes one step in order: a piece's remaining rows and messages, a stage buffer's hand-on,
  // a bind buffer's return; a failure is reported and ends the read. Throws nothing.
  void finishStep(OrderedStep& step);
  void writeRemainingRows(OrderedStep& step);
  // Fills m_values, m_converters and m_valuePositions from the reader's current row (row of
  // buffer).
  void stageRowValues(const BindBufferValueReader& reader, BindBuffer* buffer, int32_t row);
  void readPipelined(MessageWriterInterface& writer);
};
