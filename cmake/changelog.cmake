# Makes a Debian changelog from NEWS, UTF-8 text. An entry of NEWS
# starts with a heading in the first column, "NAME VERSION (YYYY-MM-DD)",
# and holds the items indented below it; the newest entry comes first
# and is the project's version. Each changelog entry is dated from its
# own heading, so that an old entry reads the same in every later
# package. NEWS that does not read so stops with an error naming the
# line.
#
# As a script: cmake -DNEWS=file -DNAME=name -DVERSION=version
#                    -DMAINTAINER="name <address>" -DOUTPUT=file -P changelog.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# Sets RESULT to the Debian changelog's form of DAY, YYYY-MM-DD, the
# given number of seconds past its midnight (none unless given), or to
# nothing where DAY is no day of the calendar.
function(debian_date result day)
  set(${result} "" PARENT_SCOPE)
  if(NOT day MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    return()
  endif()
  # Days since 1970-01-01 in the proleptic Gregorian calendar; the
  # year counts from March, so a leap day comes last.
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR date "1${CMAKE_MATCH_3} - 100")
  if(month LESS 1 OR month GREATER 12 OR date LESS 1 OR date GREATER 31 OR year LESS 1970)
    return()
  endif()
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400
    + (153 * ${month} + 2) / 5 + ${date} - 1 - 719468")
  # CMake formats a time of its own only through SOURCE_DATE_EPOCH,
  # which is left as it was found.
  set(had FALSE)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(had TRUE)
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  math(EXPR seconds "${days} * 86400")
  if(ARGC GREATER 2)
    math(EXPR seconds "${seconds} + ${ARGV2}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${seconds})
  string(TIMESTAMP back "%Y-%m-%d" UTC)
  string(TIMESTAMP formatted "%a, %d %b %Y %H:%M:%S +0000" UTC)
  if(had)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  # A day past its month's end comes back as another.
  if(back STREQUAL day)
    set(${result} "${formatted}" PARENT_SCOPE)
  endif()
endfunction()

# Sets RESULT to the Debian changelog made from the file NEWS, whose
# entries MAINTAINER signs, or stops where NEWS does not read so. NEWS
# is UTF-8 text, walked line by line as it is written and never as a
# CMake list, so that every character, ";" and "[" too, reaches the
# changelog as it stands.
function(news_changelog news name version maintainer result)
  file(READ "${news}" text)
  # The byte order mark that a Windows editor may put first is no text.
  string(SUBSTRING "${text}" 0 3 mark)
  string(HEX "${mark}" mark)
  if(mark STREQUAL "efbbbf")
    string(SUBSTRING "${text}" 3 -1 text)
  endif()
  # One UTF-8 character as the hex of its bytes: no overlong form, no
  # surrogate, nothing past U+10FFFF.
  set(tail "[89ab][0-9a-f]")
  set(character "[0-7][0-9a-f]|c[2-9a-f]${tail}|d[0-9a-f]${tail}|e0[ab][0-9a-f]${tail}")
  string(APPEND character "|e[1-9a-cef]${tail}${tail}|ed[89][0-9a-f]${tail}")
  string(APPEND character "|f0[9ab][0-9a-f]${tail}${tail}|f[1-3]${tail}${tail}${tail}")
  string(APPEND character "|f48[0-9a-f]${tail}${tail}")
  set(heading "^${name} ([0-9]+(\\.[0-9]+)*)( \\((.*)\\))?$")
  set(versions "")
  set(entries 0)
  set(items "")
  set(number 0)
  set(previous_version "")
  set(previous_day "")
  set(trailer "")
  # Closes the entry read so far.
  macro(close_entry)
    if(trailer)
      string(REGEX REPLACE "^\n+" "" items "${items}")
      string(REGEX REPLACE "\n+$" "\n" items "${items}")
      if(items STREQUAL "")
        message(FATAL_ERROR "${heading_where}: the entry of ${previous_version} has no items")
      endif()
      math(EXPR last "${entries} - 1")
      string(APPEND entry_${last} "\n${items}\n")
    endif()
  endmacro()
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    if(end LESS 0)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${text}" ${end} -1 text)
    endif()
    math(EXPR number "${number} + 1")
    set(where "${news}:${number}")
    string(HEX "${line}" hex)
    if(NOT hex MATCHES "^(${character})*$")
      string(REGEX MATCH "^(${character})*" valid "${hex}")
      string(LENGTH "${valid}" at)
      string(SUBSTRING "${hex}" ${at} 2 byte)
      math(EXPR at "${at} / 2 + 1")
      message(FATAL_ERROR "${where}: not UTF-8: byte ${at} of the line, 0x${byte}, "
        "begins no character")
    endif()
    if(line STREQUAL "")
      string(APPEND items "\n")
    elseif(line MATCHES "^  ")
      if(NOT trailer)
        message(FATAL_ERROR "${where}: an item before the first heading")
      endif()
      string(APPEND items "${line}\n")
    elseif(line MATCHES "^ ")
      # dpkg-parsechangelog would take it for a badly formatted line.
      message(FATAL_ERROR "${where}: \"${line}\" is indented by one space; "
        "an item is indented by two")
    elseif(NOT line MATCHES "${heading}")
      message(FATAL_ERROR "${where}: \"${line}\" is neither a heading, "
        "\"${name} VERSION (YYYY-MM-DD)\", nor an item indented by two spaces")
    else()
      set(entry_version ${CMAKE_MATCH_1})
      set(day "${CMAKE_MATCH_4}")
      if(NOT CMAKE_MATCH_3)
        message(FATAL_ERROR "${where}: the heading of ${entry_version} has no date (YYYY-MM-DD)")
      endif()
      debian_date(date "${day}")
      if(NOT date)
        message(FATAL_ERROR "${where}: ${day} is not a day of the calendar, YYYY-MM-DD")
      endif()
      if(previous_version STREQUAL "" AND NOT entry_version STREQUAL version)
        message(FATAL_ERROR "${where}: the newest entry is ${entry_version}, "
          "not the project's version ${version}")
      endif()
      # A version is digits and dots, so it is safe in a list.
      if(entry_version IN_LIST versions)
        message(FATAL_ERROR "${where}: ${entry_version} has an entry already")
      endif()
      if(previous_version AND NOT previous_version VERSION_GREATER entry_version)
        message(FATAL_ERROR "${where}: ${entry_version} comes after ${previous_version}; "
          "the newest entry comes first")
      endif()
      # Two releases may share a day.
      if(previous_day AND previous_day STRLESS day)
        message(FATAL_ERROR "${where}: ${day} is after ${previous_day}, "
          "the date of the entry above")
      endif()
      close_entry()
      list(APPEND versions ${entry_version})
      set(items "")
      set(previous_version ${entry_version})
      set(previous_day "${day}")
      set(heading_where "${where}")
      set(trailer " -- ${maintainer}  ")
      set(entry_${entries} "${name} (${entry_version}) unstable; urgency=medium\n")
      set(day_${entries} "${day}")
      math(EXPR entries "${entries} + 1")
    endif()
  endwhile()
  if(NOT trailer)
    message(FATAL_ERROR "${news}:1: no entry; the newest, "
      "\"${name} ${version} (YYYY-MM-DD)\", comes first")
  endif()
  close_entry()
  # Each entry is dated by its heading's day. One that shares its day
  # with the entries below it comes a second after each, so that every
  # entry is later than the one before it, as lintian wants.
  set(n ${entries})
  set(below "")
  while(n GREATER 0)
    math(EXPR n "${n} - 1")
    if("${day_${n}}" STREQUAL "${below}")
      math(EXPR later "${later} + 1")
    else()
      set(later 0)
    endif()
    set(below "${day_${n}}")
    debian_date(date_${n} "${day_${n}}" ${later})
  endwhile()
  set(changelog "")
  while(n LESS entries)
    if(n GREATER 0)
      string(APPEND changelog "\n")
    endif()
    string(APPEND changelog "${entry_${n}}${trailer}${date_${n}}\n")
    math(EXPR n "${n} + 1")
  endwhile()
  set(${result} "${changelog}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  news_changelog("${NEWS}" "${NAME}" "${VERSION}" "${MAINTAINER}" changelog)
  file(WRITE "${OUTPUT}" "${changelog}")
endif()
