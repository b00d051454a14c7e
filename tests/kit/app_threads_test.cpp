// The kit's own threads (the node monitor's, the message runners') end with the application.

#include "app_fixture.h"

#include <Directory.h>
#include <MessageRunner.h>
#include <NodeMonitor.h>

#include "NodeWatcher.h"
#include "RunnerThread.h"

#include <stdlib.h>
#include <unistd.h>

namespace {

class AppThreads : public AppFixture
{
};

TEST_F(AppThreads, TheNodeMonitorAndTheRunnersStopWhenTheApplicationGoes)
{
	char folder[] = "/tmp/wn-app-threads-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(folder));
	BDirectory directory(folder);
	node_ref ref;
	ASSERT_EQ(B_OK, directory.GetNodeRef(&ref));
	ASSERT_EQ(B_OK, watch_node(&ref, B_WATCH_DIRECTORY, BMessenger(App())));
	BMessage tick('tick');
	BMessageRunner* runner = new BMessageRunner(BMessenger(App()), &tick, 1000);
	ASSERT_EQ(B_OK, runner->InitCheck());
	ASSERT_TRUE(NodeWatcher::Default().IsRunning());
	ASSERT_TRUE(RunnerThread::Default().IsRunning());

	App()->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitForEnd());
	EXPECT_FALSE(NodeWatcher::Default().IsRunning());
	EXPECT_FALSE(RunnerThread::Default().IsRunning());
	EXPECT_EQ(0u, NodeWatcher::Default().CountNodes());
	// A runner that outlives the application still goes safely.
	delete runner;
	rmdir(folder);
}

} // namespace
