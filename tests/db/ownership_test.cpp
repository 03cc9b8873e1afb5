// The connection and transaction ownership of CRelationalDatabase, as a
// table of call sequences run on each engine: on SQLite the base protocol,
// on MariaDB the MySQL dialect's, which never begins a transaction.

#include <gtest/gtest.h>

#include <map>

#include "dal/relational_database.h"
#include "platform/com/error.h"
#include "tests/db/scratch_database.h"

namespace {

using dbtest::Engine;
using dbtest::EngineTest;

// ClaimBegan gives the caller a True began flag without a transaction.
enum class Op { Open, Begin, ClaimBegan, Insert, Commit, Rollback, Close, Release, FailingInsert };

struct Step {
  Op op;
  char actor;  // whose flags: 'A' (outer caller) or 'B' (inner caller); the row for Insert
  // Open and Begin: the answer; Commit, Rollback and Close: the caller's flag after.
  bool sqlite;
  bool mysql;
};

struct ProtocolCase {
  const char* name;
  std::vector<Step> steps;
  // Afterwards (when the object still lives): connection open; rows that
  // another connection sees.
  bool openSqlite, openMysql;
  const char* rowsSqlite;
  const char* rowsMysql;
};

const ProtocolCase kCases[] = {
    {"OpenOnOpenConnectionAnswersFalse",
     {{Op::Open, 'A', true, true}, {Op::Open, 'B', false, false}, {Op::Close, 'B', false, false}},
     true, true, "", ""},
    {"OwnerCloses",
     {{Op::Open, 'A', true, true}, {Op::Open, 'B', false, false}, {Op::Close, 'A', false, false}},
     false, false, "", ""},
    {"NestedBeginJoinsOuterTransaction",
     {{Op::Open, 'A', true, true},
      {Op::Begin, 'A', true, false},
      {Op::Insert, 'x', false, false},
      {Op::Open, 'B', false, false},
      {Op::Begin, 'B', false, false},
      {Op::Insert, 'y', false, false},
      {Op::Commit, 'B', false, false},
      {Op::Close, 'B', false, false},
      {Op::Commit, 'A', false, false},
      {Op::Close, 'A', false, false}},
     false, false, "x,y", "x,y"},
    {"InnerCommitAloneCommitsNothing",
     {{Op::Open, 'A', true, true},
      {Op::Begin, 'A', true, false},
      {Op::Insert, 'x', false, false},
      {Op::Begin, 'B', false, false},
      {Op::Commit, 'B', false, false}},
     true, true, "", "x"},
    {"InnerRollbackWithFalseDoesNothingOuterRollbackUndoes",
     {{Op::Open, 'A', true, true},
      {Op::Begin, 'A', true, false},
      {Op::Insert, 'x', false, false},
      {Op::Open, 'B', false, false},
      {Op::Begin, 'B', false, false},
      {Op::FailingInsert, 'y', false, false},
      {Op::Rollback, 'B', false, false},
      {Op::Close, 'B', false, false},
      {Op::Rollback, 'A', false, false},
      {Op::Close, 'A', false, false}},
     false, false, "", "x"},
    {"CommitAndRollbackWithoutTransactionKeepTheFlag",
     {{Op::Open, 'A', true, true},
      {Op::ClaimBegan, 'A', true, true},
      {Op::Commit, 'A', true, true},
      {Op::Rollback, 'A', true, true},
      {Op::Begin, 'B', true, false},
      {Op::Insert, 'x', false, false},
      {Op::Rollback, 'B', false, false},
      {Op::Commit, 'A', true, true}},
     true, true, "", "x"},
    {"CloseByOwnerRollsBackAnotherCallersTransaction",
     {{Op::Open, 'A', true, true},
      {Op::Begin, 'B', true, false},
      {Op::Insert, 'x', false, false},
      {Op::Close, 'A', false, false}},
     false, false, "", "x"},
    {"ReleaseInsideATransactionRollsBackAndCloses",
     {{Op::Open, 'A', true, true},
      {Op::Begin, 'A', true, false},
      {Op::Insert, 'x', false, false},
      {Op::Release, 'A', false, false}},
     false, false, "", "x"},
    {"ReopenAfterClose",
     {{Op::Open, 'A', true, true},
      {Op::Close, 'A', false, false},
      {Op::Open, 'B', true, true},
      {Op::Begin, 'B', true, false},
      {Op::Insert, 'z', false, false},
      {Op::Commit, 'B', false, false},
      {Op::Close, 'B', false, false}},
     false, false, "z", "z"},
};

class OwnershipTest : public EngineTest {};

TEST_P(OwnershipTest, ProtocolTable) {
  const bool mysql = GetParam() == Engine::MariaDb;
  for (const ProtocolCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string table = scratch().Table("own");
    {
      db::ConnectionRef setup = scratch().Connect();
      dbtest::Exec(*setup, "CREATE TABLE " + table + " (v VARCHAR(10) NOT NULL)");
    }
    std::shared_ptr<korm::dal::CRelationalDatabase> database = scratch().NewDatabase();
    std::map<char, bool> opened, began;
    db::ConnectionRef conn;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const bool expected = mysql ? step.mysql : step.sqlite;
      SCOPED_TRACE("step " + std::to_string(i));
      switch (step.op) {
        case Op::Open:
          opened[step.actor] = database->OpenConnection(&conn);
          EXPECT_EQ(opened[step.actor], expected);
          EXPECT_EQ(conn, database->Connection()) << "the connection is handed out either way";
          break;
        case Op::Begin:
          began[step.actor] = database->BeginTrans();
          EXPECT_EQ(began[step.actor], expected);
          break;
        case Op::ClaimBegan:
          began[step.actor] = true;
          break;
        case Op::Insert:
          dbtest::Exec(*conn, "INSERT INTO " + table + " (v) VALUES ('" + std::string(1, step.actor) + "')");
          break;
        case Op::FailingInsert:
          EXPECT_THROW(conn->Execute("INSERT INTO " + table + " (v) VALUES (NULL)"), com::ComError);
          break;
        case Op::Commit:
          database->Commit(began[step.actor]);
          EXPECT_EQ(began[step.actor], expected);
          break;
        case Op::Rollback:
          database->Rollback(began[step.actor]);
          EXPECT_EQ(began[step.actor], expected);
          break;
        case Op::Close:
          database->CloseConnection(opened[step.actor]);
          EXPECT_EQ(opened[step.actor], expected);
          break;
        case Op::Release:
          conn.reset();
          database.reset();
          break;
      }
    }
    if (database) {
      EXPECT_EQ(database->Connection()->State() != db::kStateClosed, mysql ? c.openMysql : c.openSqlite);
    }
    db::ConnectionRef reader = scratch().Connect();
    EXPECT_EQ(dbtest::QueryText(*reader, "SELECT v FROM " + table + " ORDER BY v"),
              mysql ? c.rowsMysql : c.rowsSqlite);
  }
}

TEST_P(OwnershipTest, AFailedRollbackEndsTheSessionInsteadOfLeavingTheTransactionOpen) {
  if (GetParam() == Engine::MariaDb) GTEST_SKIP() << "the MySQL dialect begins no transaction";
  auto database = scratch().NewDatabase();
  db::ConnectionRef conn;
  bool opened = database->OpenConnection(&conn);
  bool began = database->BeginTrans();
  ASSERT_TRUE(began);
  // The engine ends the transaction behind the layer's back, as SQLite does
  // after some errors; the layer's own rollback then fails.
  conn->Execute("ROLLBACK");
  EXPECT_THROW(database->Rollback(began), com::ComError);
  EXPECT_FALSE(began);
  EXPECT_EQ(database->Connection()->State(), db::kStateClosed);
  // The owner's close has nothing left to do; the next caller starts afresh.
  database->CloseConnection(opened);
  bool again = database->OpenConnection();
  EXPECT_TRUE(again);
  bool beganAgain = database->BeginTrans();
  EXPECT_TRUE(beganAgain);
  database->Commit(beganAgain);
  database->CloseConnection(again);
}

TEST_P(OwnershipTest, TimeoutTextsReachTheConnection) {
  struct Case {
    const char* text;
    int32_t connect, command;  // what the connection holds after the open
  };
  // Empty or non-numeric text keeps the defaults (15 and 30 seconds); halves go to even.
  const Case cases[] = {{"", 15, 30}, {"abc", 15, 30}, {"30", 30, 30}, {" 8 ", 8, 8}, {"2.5", 2, 2}, {"3.5", 4, 4}};
  for (const Case& c : cases) {
    auto database = scratch().NewDatabase();
    database->SetConnectionTimeout(c.text);
    database->SetCommandTimeout(c.text);
    bool opened = database->OpenConnection();
    EXPECT_EQ(database->Connection()->ConnectionTimeout(), c.connect) << c.text;
    EXPECT_EQ(database->Connection()->CommandTimeout(), c.command) << c.text;
    database->CloseConnection(opened);
  }
  // Beyond the 32-bit range: overflow before anything is opened.
  auto database = scratch().NewDatabase();
  database->SetCommandTimeout("1e10");
  try {
    database->OpenConnection();
    ADD_FAILURE() << "no overflow";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Number(), com::kErrOverflow);
  }
  EXPECT_EQ(database->Connection()->State(), db::kStateClosed);
}

INSTANTIATE_TEST_SUITE_P(Engines, OwnershipTest, KORM_ENGINES);

}  // namespace
