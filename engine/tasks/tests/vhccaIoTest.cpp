// The invocation's registration with its second I/O package and the busy test over its request
// lists.
#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhlist.h"
#include "engine/records/EngineFile.h"
#include "engine/tasks/vhcca.h"
#include "engine/records/vhfile.h"

namespace {

class IoPackageRegistration : public InvocationTest {};

TEST_F(IoPackageRegistration, AnInvocationIsListedOnceUntilItLeaves) {
  EngineListNode* first = vh_register_io_package(5);
  // Registering 5 a second time must hand back the node it already has, so the calls for 5, 5 and
  // 6 leave two entries.
  EXPECT_EQ(vh_register_io_package(5), first);
  EngineListNode* other = vh_register_io_package(6);
  EXPECT_NE(other, first);
  EXPECT_EQ(vhlist_count(vhfile_services()->registered), 2);
  vh_unregister_io_package(first);
  // Unregistering null must remove nothing: of the two entries only the one for 5 has gone, which
  // leaves 1.
  vh_unregister_io_package(nullptr);
  EXPECT_EQ(vhlist_count(vhfile_services()->registered), 1);
  EXPECT_NE(vh_register_io_package(5), nullptr);  // may join again
  EXPECT_EQ(vhlist_count(vhfile_services()->registered), 2);
}

TEST_F(IoPackageRegistration, BusyWhileEitherRequestListHoldsARequest) {
  FileServices* services = vhfile_services();
  EXPECT_EQ(vh_io_packages_busy(), 0);
  int request = 0;
  EngineListNode* node = vhlist_append(services->started, &request);
  EXPECT_EQ(vh_io_packages_busy(), 1);
  // The first list is emptied before the second is filled, so each answer of 1 can be put down to
  // a single list.
  vhlsdel(services->started, node);
  EXPECT_EQ(vh_io_packages_busy(), 0);
  // The test puts a new list in place here, whereas it uses the started list as it finds it.
  services->second = vhlist_new();
  node = vhlist_append(services->second, &request);
  EXPECT_EQ(vh_io_packages_busy(), 1);
  vhlsdel(services->second, node);
  EXPECT_EQ(vh_io_packages_busy(), 0);
}

}  // namespace
