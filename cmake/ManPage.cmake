# cmake -DPAGE=IN -DOUTPUT=OUT -DVERSION=V -P ManPage.cmake: a manual page as it
# is installed, with the version of this build in its footer (the .TH line's
# "Fernwick VERSION"), so that the page in the source tree still reads with
# `man ./PAGE` and never has to be bumped by hand.
file(READ "${PAGE}" text)
string(REGEX MATCH "\n\\.TH [^\n]*\"Fernwick [^\"\n]*\"" header "\n${text}")
if(NOT header)
    message(FATAL_ERROR "${PAGE}: no .TH line with \"Fernwick VERSION\" to put the version in")
endif()
string(REGEX REPLACE "\"Fernwick [^\"\n]*\"" "\"Fernwick ${VERSION}\"" versioned "${header}")
string(REPLACE "${header}" "${versioned}" text "\n${text}")
string(SUBSTRING "${text}" 1 -1 text)
file(WRITE "${OUTPUT}" "${text}")
