#include "output/send_to_file.h"

namespace bindery {

void SendToFile(Reader&) {}  // placeholder until output lands

}  // namespace bindery
