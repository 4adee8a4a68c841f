// The seam through which a test stops a replacement of a data root right after
// any one of its system calls: the programs never set it.
#ifndef MOVIES_RECORDS_DATA_FOLDER_TESTING_H_
#define MOVIES_RECORDS_DATA_FOLDER_TESTING_H_

// Calls `afterSystemCall` after each system call of RootGeneration's swap and
// removals; nullptr stops calling it.
void setAfterSystemCallForTesting(void (*afterSystemCall)());

#endif  // MOVIES_RECORDS_DATA_FOLDER_TESTING_H_
