#pragma once

// Ids of groups and relations that are not stored yet. Stored ids come from the database
// sequences and are positive, so temporary ids count down from -1 and can never collide
// with them. Temporary ids read back from an offline file are observed, so that the next
// one handed out lies below all of them.
namespace StuGroupTempIds {

int next();
void observe(int id);

} // namespace StuGroupTempIds
