// Ids of the editor component's messages in the string table.
#pragma once

enum : int {
  sidSMCustomLanguage = 4128,
  sidSMCommandNameBase = 4146,  // + command number, 0..47
  sidSMBookmarkRange = 4197,
  sidSMDuplicateKeyword = 4202,
  sidSMBadKeySpecifier = 4257,
  sidSMCannotAssign = 4710,
  sidSMAmbiguousKeyTable = 4711,
  sidSMInvalidSetId = 4712,
  sidSMRangeOrder = 4713,
  sidSMDuplicateKeySequence = 4714,
  sidSMCannotAssignTemplates = 4715,
  sidSMCannotAssignKeys = 4716,
  sidSMBadCount = 4717,
  sidSMBadStringLength = 4718,
  sidSMUndoStepsDropped = 4730,
};
