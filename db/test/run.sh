#!/usr/bin/env bash
# Database checks. Starts the private cluster (scripts/server-up), loads db/
# into a scratch database "lectern_test" and checks the statement catalogue
# and the server functions against it. Prints "N passed, M failed" and exits
# non-zero when anything failed. KEEP_TEST_DB=1 keeps the scratch database.
set -uo pipefail
# The checks at the end of a pipeline count in this shell.
shopt -s lastpipe
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
catalogue="$root/db/catalogue"
psql_bin=/usr/lib/postgresql/15/bin/psql

"$root/scripts/server-up" >/dev/null || { echo "server-up failed"; echo "0 passed, 1 failed"; exit 1; }
conn="$(cat "$root/var/pg/connection")"
test_conn="${conn/dbname=lectern /dbname=lectern_test }"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
    failed=$((failed + 1))
    echo "FAIL: $1"
    [[ -n "${2:-}" ]] && sed 's/^/    /' <<<"$2"
}

# A statement that waits for a lock instead of failing at once ends after 10 s.
sql() { PGOPTIONS="-c lock_timeout=10s" "$psql_bin" "$test_conn" -X -q -At -v ON_ERROR_STOP=1 "$@"; }
# SQL that prepares catalogue statement $1 and executes it with binds
# name=expression; binds not named are null.
stmts="$work/statements"
stmt() {
    local key="$1" name arg names=() args=()
    shift
    local -A given=()
    for arg in "$@"; do
        given["${arg%%=*}"]="${arg#*=}"
    done
    mapfile -t names <"$stmts/$key.binds" || return 1
    for name in "${!given[@]}"; do
        [[ " ${names[*]} " == *" $name "* ]] || { echo "ERROR: $key has no bind $name"; return 1; }
    done
    for name in "${names[@]}"; do
        args+=("${given[$name]:-null}")
    done
    cat "$stmts/$key.sql"
    if ((${#args[@]})); then
        (IFS=,; echo "EXECUTE s(${args[*]});")
    else
        echo "EXECUTE s;"
    fi
}
# Runs a catalogue statement; prints its rows.
run() { stmt "$@" | sql -f - 2>&1; }

expect() { # name expected actual
    if [[ "$3" == "$2" ]]; then pass; else fail "$1" "expected: $2"$'\n'"got:      $3"; fi
}
expect_error() { # name sqlstate message-part; the statement's SQL on stdin
    local out
    out="$(sql -v VERBOSITY=verbose -f - 2>&1)"
    if grep -q "ERROR:  $2: .*$3" <<<"$out"; then pass; else fail "$1" "expected error $2 ($3), got: $out"; fi
}
wait_for_file() {
    for _ in $(seq 100); do
        [[ -e "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}

# --- Scratch database -------------------------------------------------------
PGOPTIONS="-c client_min_messages=warning" "$psql_bin" "$conn" -X -q -c 'drop database if exists lectern_test with (force)' \
    -c 'create database lectern_test template template0' >/dev/null
if ! load_out="$("$root/db/load.sh" "$test_conn" 2>&1)"; then
    fail "db/load.sh loads into an empty database" "$load_out"
    echo "$passed passed, $failed failed"
    exit 1
fi
pass
load_out="$("$root/db/load.sh" "$test_conn" 2>&1)" && pass || fail "db/load.sh runs twice" "$load_out"

# --- Catalogue --------------------------------------------------------------
out="$(python3 "$here/catalogue.py" check "$catalogue")" && pass || fail "catalogue format" "$out"
python3 "$here/catalogue.py" dump "$catalogue" "$stmts"

# Every statement prepares against the schema, and every output it names is a
# column of its result.
for file in "$stmts"/*.sql; do
    key="$(basename "$file" .sql)"
    prepared="$(cat "$file" "$stmts/$key.desc" | sql -f - 2>&1)"
    if grep -q ERROR <<<"$prepared"; then
        fail "prepare $key" "$prepared"
        continue
    fi
    columns=" $(cut -d'|' -f1 <<<"$prepared" | tr '\n' ' ')"
    missing=""
    while read -r name; do
        [[ "$columns" == *" $name "* ]] || missing+=" $name"
    done <"$stmts/$key.outputs"
    [[ -z "$missing" ]] && pass || fail "outputs of $key" "not among the columns:$missing"
done

# --- Record writes: insert, update, soft delete -----------------------------
sheet_binds=(title="'测试试卷'" typename="'随堂练习'" coursename="'数学'" quesscore=10
    deftimelimit=20 orgid=100 creator=1001 creatorname="'李明华'" createdate="'2024-09-01 08:00'")
# Nothing else writes to the scratch database, so a sequence's last value is
# the id that the last insert took.
last_value() { sql -c "select last_value from $1"; }
sheet_id="$(run sheets.save res_id=0 datalevel=1 "${sheet_binds[@]}")"
expect "a new sheet takes its id from seq_ct_jg_q8examsheet" "$(last_value seq_ct_jg_q8examsheet)" "$sheet_id"
expect "a new sheet is stored live" "测试试卷|0" \
    "$(sql -c "select title, datalevel from ct_jg_q8examsheet where id = $sheet_id")"
run sheets.save res_id="$sheet_id" datalevel=2 "${sheet_binds[@]/测试试卷/改名试卷}" >/dev/null
expect "an update writes every column" "改名试卷|0" \
    "$(sql -c "select title, datalevel from ct_jg_q8examsheet where id = $sheet_id")"

out="$(run questions.save res_id=1 datalevel=1 examsheetid="$sheet_id" questiontype=1 qno=1 \
    title="'题一'" content="convert_to('<p>题一</p>', 'GBK')")"
question_id="$out"
expect "a question keeps its rich content byte for byte" "$question_id|<p>题一</p>|\\x" \
    "$(sql -c "select id, convert_from(content, 'GBK'), answerana from ct_jg_q8examques where id = $question_id")"
run questions.save res_id="$question_id" datalevel=3 >/dev/null
expect "a deleted question stays as datalevel -1" "-1" \
    "$(sql -c "select datalevel from ct_jg_q8examques where id = $question_id")"

group_id="$(run groups.save res_id=0 datalevel=1 pid=0 classid=1 caption="'第一组'" typename="'固定分组'")"
rel_id="$(run groups.save_relation res_id=0 datalevel=1 stuid=100101 rootgroupid="$group_id" subgroupid="$group_id")"
expect "a group and a member are stored with sequence ids" \
    "$(last_value seq_ct_jg_q8stugroup)|$(last_value seq_ct_jg_q8stugrprel)" "$group_id|$rel_id"
expect "a group that was new and deleted again writes nothing" "77|0" \
    "$(run groups.save res_id=77 datalevel=4 caption="'x'")|$(sql -c "select count(*) from ct_jg_q8stugroup where id = 77")"

lib_id="$(run library.save res_id=0 datalevel=1 orderno=0 title="'题库新题'" questiontype=1 sharemode=10)"
expect "a new library question without a number is numbered by its id" "$lib_id|0" \
    "$(sql -c "select orderno, datalevel from ct_jg_quesman where id = $lib_id")"
run library.after_save act="'New'" quesid="$lib_id" typeid=32 schoolid=1 >/dev/null
run ops.change_question_section id="$lib_id" kp="'第三章 一元一次方程'" userid=1001 >/dev/null
expect "a library question files under its type, then moves to the named unit" "33|1" \
    "$(sql -c "select q8c_quesman_getquestypeid($lib_id), count(*) from ct_jg_quesandtypes where quesid = $lib_id and datalevel = 0")"
stmt ops.change_question_section id="$lib_id" kp="'没有这一章'" userid=1001 |
    expect_error "moving to an unknown unit is refused" P0001 "ORA-20001: 未找到章节"

run ops.resort_qno_before_insert qid=202 qcount=2 >/dev/null
expect "making room for two questions after question 2" "1 2 5 6 7 8" \
    "$(sql -c "select qno from ct_jg_q8examques where examsheetid = 2 and datalevel = 0 order by id" | paste -sd' ')"

# --- Batches ----------------------------------------------------------------
out="$(run questions.batch res_id="array[5, null]" datalevel="array[1, null]" \
    examsheetid="array[$sheet_id, null]" questiontype="array[2, null]" qno="array[2, null]" \
    title="array['批量题', null]" userid="array[1001, null]")"
batch_qid="$(last_value seq_ct_jg_q8examques)"
expect "a question batch padded with an all-null row answers [id, null]" "{$batch_qid,NULL}" "$out"
expect "a batch question is post-processed (sheet count, subject)" "1|数学" \
    "$(sql -c "select s.quescount, q.coursename from ct_jg_q8examsheet s join ct_jg_q8examques q on q.examsheetid = s.id where q.id = $batch_qid")"

activity_id="$(run activities.save res_id=0 datalevel=1 sheetid=1 classid=1 caption="'第一次'" \
    typename="'随堂测试'" memo="'{A1B2C3D4-0000-0000-0000-000000000001}'")"
out="$(run answers.batch res_id="array[0, null]" datalevel="array[1, null]" questionid="array[101, null]" \
    studentid="array[100101, null]" activetestid="array[$activity_id, null]" answer="array['C', null]" \
    isright="array[1, null]" score="array[5, null]")"
answer_id="$(last_value seq_ct_jg_q8examansw)"
expect "an answer batch padded with an all-null row answers [id, null]" "{$answer_id,NULL}" "$out"
expect "a stored answer updates the activity's statistics" "1|1" \
    "$(sql -c "select ansnum, rightnum from ct_jg_q8examtestreinfo where examtestid = $activity_id and questionid = 101")"
expect "the activity's other questions start with empty statistics" "0" \
    "$(sql -c "select ansnum from ct_jg_q8examtestreinfo where examtestid = $activity_id and questionid = 102")"

expect "a media answer's content is stored; a missing answer is ignored" "$answer_id|" \
    "$(run answers.upload_content id="$answer_id" content="'\\x4a504547'::bytea")|$(run answers.upload_content id=999999 content=null)"
expect "... and downloaded again" "\\x4a504547" "$(run ops.download_answer_content id="$answer_id")"
stmt answers.batch res_id="array[1, 2]" datalevel="array[2]" |
    expect_error "batch arrays of different lengths are refused" P0001 "ORA-20001"

# A batch of every kind of row: a new answer, an update, a delete and a padding row.
other_id="$(run answers.save res_id=0 datalevel=1 questionid=101 studentid=100102 activetestid="$activity_id" answer="'B'")"
out="$(run answers.batch res_id="array[0, $answer_id, $other_id, null]" datalevel="array[1, 2, 3, null]" \
    questionid="array[101, 101, null, null]" studentid="array[100103, 100101, null, null]" \
    activetestid="array[$activity_id, $activity_id, null, null]" answer="array['C', 'D', null, null]" \
    isright="array[1, 0, null, null]" score="array[5, 0, null, null]")"
new_answer_id="$(last_value seq_ct_jg_q8examansw)"
expect "a mixed answer batch answers the id of each row in order" "{$new_answer_id,$answer_id,$other_id,NULL}" "$out"
expect "... inserts, updates and deletes" "$answer_id|D|0 $other_id|B|-1 $new_answer_id|C|0" \
    "$(sql -c "select id, answer, datalevel from ct_jg_q8examansw where id in ($answer_id, $other_id, $new_answer_id) order by id" | paste -sd' ')"
expect "... and recounts the question's statistics once for all of them" "2|1" \
    "$(sql -c "select ansnum, rightnum from ct_jg_q8examtestreinfo where examtestid = $activity_id and questionid = 101")"

# --- Activities: the duplicate upload ---------------------------------------
memo="'{A1B2C3D4-0000-0000-0000-000000000002}'"
first="$(run activities.save res_id=0 datalevel=1 sheetid=1 classid=1 typename="'随堂互动'" memo="$memo")"
second="$(run activities.save res_id=0 datalevel=1 sheetid=1 classid=1 typename="'随堂互动'" memo="$memo")"
expect "an activity uploaded again answers -555" "-555" "$second"
expect "... and is stored once" "1|$first" \
    "$(sql -c "select count(*), min(id) from ct_jg_q8examtest where memo = $memo")"

# The teacher's own upload repeated after its commit (the offline file was not
# saved again): the stored activity and answer are written again, never twice.
memo="'{A1B2C3D4-0000-0000-0000-000000000004}'"
as_teacher() { { echo "set lectern.staff_id = 1001;"; stmt "$@"; } | sql -f - 2>&1; }
first="$(as_teacher activities.save res_id=0 datalevel=1 sheetid=1 classid=1 typename="'随堂互动'" memo="$memo" creator=1001)"
again="$(as_teacher activities.save res_id=0 datalevel=1 sheetid=1 classid=1 typename="'随堂互动'" memo="$memo" creator=1001 examstatus=1)"
expect "the teacher's repeated upload answers the stored activity" "$first|1" \
    "$again|$(sql -c "select examstatus from ct_jg_q8examtest where id = $first")"
answer="$(run answers.save res_id=0 datalevel=1 questionid=101 studentid=100101 activetestid="$first" answer="'A'")"
out="$(run answers.batch res_id="array[0, 0]" datalevel="array[1, 1]" questionid="array[101, 101]" \
    studentid="array[100101, 100102]" activetestid="array[$first, $first]" answer="array['B', 'C']")"
expect "a repeated new answer updates the stored one, in a batch too" "{$answer,$(last_value seq_ct_jg_q8examansw)}|B" \
    "$out|$(sql -c "select string_agg(answer, ',') from ct_jg_q8examansw where activetestid = $first and studentid = 100101")"
single="$(run answers.save res_id=0 datalevel=1 questionid=101 studentid=100102 activetestid="$first" answer="'D'")"
expect "... and alone" "$(last_value seq_ct_jg_q8examansw)|2" \
    "$single|$(sql -c "select count(*) from ct_jg_q8examansw where activetestid = $first")"

# Two uploads of the same activity at the same moment: the second waits for
# the first and then finds the memo taken.
memo="'{A1B2C3D4-0000-0000-0000-000000000003}'"
flag="$work/first-inserted"
{
    echo "begin;"
    stmt activities.save res_id=0 datalevel=1 sheetid=1 classid=1 typename="'随堂互动'" memo="$memo"
    echo "\\! touch $flag"
    echo "select pg_sleep(1);"
    echo "commit;"
} | sql -f - >"$work/first" 2>&1 &
first_pid=$!
if wait_for_file "$flag"; then
    second="$(run activities.save res_id=0 datalevel=1 sheetid=1 classid=1 typename="'随堂互动'" memo="$memo")"
    wait "$first_pid"
    expect "of two simultaneous uploads the second answers -555" "-555" "$second"
    expect "... and the first one is stored" "1|$(head -1 "$work/first")" \
        "$(sql -c "select count(*), min(id) from ct_jg_q8examtest where memo = $memo")"
else
    wait "$first_pid"
    fail "simultaneous uploads" "the first session did not insert: $(cat "$work/first")"
fi

# --- Row locks: nowait ------------------------------------------------------
flag="$work/locked"
{
    echo "begin;"
    echo "select 1 from ct_jg_q8examsheet where id = $sheet_id for update;"
    echo "select 1 from ct_jg_student where id = 100101 for update;"
    echo "select 1 from ct_jg_class where id = 2 for update;"
    echo "\\! touch $flag"
    echo "select pg_sleep(30);"
} | "$psql_bin" "$test_conn application_name=lectern_lock_holder" -X -q -At >/dev/null 2>&1 &
holder_pid=$!
if wait_for_file "$flag"; then
    stmt sheets.save res_id="$sheet_id" datalevel=2 "${sheet_binds[@]}" |
        expect_error "updating a sheet locked elsewhere fails at once with 55P03" 55P03 "could not obtain lock"
    stmt ops.delete_sheet_now id="$sheet_id" |
        expect_error "deleting a sheet locked elsewhere fails with 55P03" 55P03 "could not obtain lock"
    stmt students.save_pod res_id=100101 podno=3 podstatus="'未配对'" |
        expect_error "storing pod fields of a locked student fails with 55P03" 55P03 "could not obtain lock"
    stmt ops.store_radio_for_class classid=2 podchannelno=1 podaddress="'\$00000001'" podaddrid="'1:000001'" |
        expect_error "radio settings of a locked class fail with 55P03" 55P03 "could not obtain lock"
else
    fail "row lock holder" "the holding session did not start"
fi
sql -c "select pg_cancel_backend(pid) from pg_stat_activity where application_name = 'lectern_lock_holder'" >/dev/null
wait "$holder_pid"

# --- Radio settings ---------------------------------------------------------
expect "a free radio address key is stored" "1" \
    "$(run ops.store_radio_for_class classid=1 podchannelno=65793 podaddress="'\$1A2B3C4D'" podaddrid="'1:2B3C4D'")"
expect "another class cannot take the same key" "0" \
    "$(run ops.store_radio_for_class classid=2 podchannelno=1 podaddress="'\$1A2B3C4D'" podaddrid="'1:2B3C4D'")"
expect "... and keeps its own settings" "|" \
    "$(sql -c "select podaddress, podaddrid from ct_jg_class where id = 2")"
expect "the class itself may store its key again" "1" \
    "$(run ops.store_radio_for_class classid=1 podchannelno=65793 podaddress="'\$1A2B3C4D'" podaddrid="'1:2B3C4D'")"

# --- Sign-in and passwords --------------------------------------------------
expect "the demo teacher's password matches its bcrypt hash" "t|f|t" \
    "$(sql -c "select crypt('lectern', \"密码\") = \"密码\", crypt('wrong', \"密码\") = \"密码\", \"密码\" like '\$2a\$10\$%' from \"工作人员\" where \"用户名\" = 'teacher'")"
expect "the middleware's logon check answers the account (id, organisation, school) for the right password only" "1001|100|1|0" \
    "$(run middleware.logon username="'teacher'" password="'lectern'")|$(run middleware.logon username="'teacher'" password="'lecterN'" | wc -l)"

sign_in() { run session.sign_in loginuser="'$1'" cul_t=0.0024305555 cul_m="'$2'" cul_mu="'user'" cul_ip="'$3'" cul_pid="$4"; }
out="$(sign_in teacher PC-A 10.0.0.1 11)"
expect "sign-in answers the teacher, the version and an empty duplicate message" "1001|李明华|100||1.0.0.0" \
    "$(cut -d'|' -f1-3,6,7 <<<"$out")"
row_a="$(cut -d'|' -f5 <<<"$out")"
out="$(sign_in teacher PC-A 10.0.0.1 12)"
expect "a second copy on the same computer is not reported" "" "$(cut -d'|' -f6 <<<"$out")"
row_a2="$(cut -d'|' -f5 <<<"$out")"
out="$(sign_in teacher PC-B 10.0.0.2 13)"
[[ "$out" == *"PC-A"*"10.0.0.1"* ]] && pass || fail "a sign-in from another computer reports the first one" "$out"
run session.unregister rowid="$row_a" >/dev/null
run session.unregister rowid="$row_a2" >/dev/null
expect "signed-out clients are not reported" "" "$(sign_in teacher PC-C 10.0.0.3 14 | grep -o PC-A)"
sql -c "update \"q8c_在线用户列表\" set \"最后活跃时间\" = localtimestamp - interval '10 minutes' where \"计算机名\" = 'PC-B'" >/dev/null
expect "clients quiet for longer than the time-out are not reported" "" "$(sign_in teacher PC-D 10.0.0.4 15 | grep -o PC-B)"
stmt session.sign_in loginuser="'2024070101'" cul_t=0.0024 |
    expect_error "a student account cannot sign in" P0001 "ORA-20001: 此账号不是教师账号"
sql -c "update \"系统控制项\" set \"控制参数\" = '下午三点停机维护' where \"名称\" = 'SystemBroadcastMessage'" >/dev/null
expect "the heartbeat brings the broadcast message" "下午三点停机维护" "$(run session.heartbeat rowid="$row_a")"

# --- Operations -------------------------------------------------------------
preview="$(run ops.preview_sheet_code)"
expect "previewing the sheet code does not take it" "$preview" "$(run ops.preview_sheet_code)"
expect "taking the code gives the previewed one" "$preview" "$(run ops.next_sheet_code)"
[[ "$(run ops.preview_sheet_code)" > "$preview" ]] && pass || fail "the next preview moves on"

expect "question defaults of a group override the sheet's" "5|20|11|一、选择题" \
    "$(run ops.question_defaults sheetid=1 groupid=1)"
expect "question defaults without a group are the sheet's" "10|30|11|" \
    "$(run ops.question_defaults sheetid=1 groupid=0)"
expect "next sub-question number" "4" "$(run ops.next_sub_question_no parentid=106)"

out="$(run sheets.questions sheetid=1 typename="'随堂练习'" ids=null | cut -d'|' -f1,39,40)"
expect "sheet questions: ungrouped first, no composite parent, parts under the parent's number" \
    "12|110 111 112 113 101 102 103 104 105 107 108 109" \
    "$(wc -l <<<"$out")|$(cut -d'|' -f1 <<<"$out" | tr '\n' ' ' | sed 's/ $//')"
expect "a question with an attachment names it" "111|8|[Q8Q_ATTACH_FILE=ct_jg_q8examques_att:1]" "$(grep '^111|' <<<"$out")"
expect "courseware sheets load without stems, contents and attachments" "||" \
    "$(run sheets.questions sheetid=1 typename="'互动课件'" ids=null | grep '^111|' | cut -d'|' -f40,42,43)"
expect "questions by id" "103 105" \
    "$(run sheets.questions sheetid=1 typename="'随堂练习'" ids="array[105, 103, 201]" | cut -d'|' -f1 | tr '\n' ' ' | sed 's/ $//')"

size="$(sql -c "select filesize from ct_jg_q8examques_att where ct_jg_q8examques_attid = 1")"
expect "attachment sizes add the first attachment of each listed question" "$size" \
    "$(run ops.attachment_sizes idlist="array[111, 101]")"

expect "grades: the teacher's own grades carry a star" "七年级 *|八年级|九年级" \
    "$(run ops.grades_for_teacher userid=1001 | cut -d'|' -f1 | paste -sd'|')"
expect "grades: the system administrator sees no stars" "七年级|八年级|九年级" \
    "$(run ops.grades_for_teacher userid=1000 | cut -d'|' -f1 | paste -sd'|')"
expect "subjects: a teacher sees the subjects of the course plans" "数学" \
    "$(run ops.courses_for_teacher userid=1001 | cut -d'|' -f1 | paste -sd'|')"
expect "subjects: an administrator sees all" "语文|数学|英语|物理" \
    "$(run ops.courses_for_teacher userid=1000 | cut -d'|' -f1 | paste -sd'|')"
expect "edition tree indents each level" "人教版|　七年级上册|　七年级下册|北师大版|　七年级上册" \
    "$(run ops.edition_tree | cut -d'|' -f1 | paste -sd'|')"
expect "question types of a unit's subject (数学 has no 口语题)" "10|41=单选题|1" \
    "$(out="$(run ops.question_types_for_type typeid=31)"; echo "$(wc -l <<<"$out")|$(head -1 <<<"$out")")"
expect "question types of a sheet's subject" "10" "$(run ops.question_types_for_sheet sheetid=1 | wc -l)"

expect "client log lines are stored one per element" "2|2" \
    "$(run ops.upload_client_log log="array['第一行', '第二行']" creator="array[1001, 1001]")|$(sql -c "select count(*) from ct_jg_log where category = '客户端日志'")"

run ops.update_answer_key questionid=101 answer="'D'" >/dev/null
expect "the answer key is updated" "D" "$(sql -c "select answer from ct_jg_q8examques where id = 101")"
run ops.end_activity_of_type id="$activity_id" typename="'随堂测试'" >/dev/null
expect "ending a test closes it" "1" "$(sql -c "select examstatus from ct_jg_q8examtest where id = $activity_id")"
expect "latest activity of a sheet and class" "$(head -1 "$work/first")|随堂互动" \
    "$(run ops.latest_activity sheetid=1 classid=1)"

# --- Done -------------------------------------------------------------------
if [[ "${KEEP_TEST_DB:-0}" != 1 ]]; then
    "$psql_bin" "$conn" -X -q -c 'drop database if exists lectern_test with (force)' >/dev/null
fi
echo "$passed passed, $failed failed"
((failed == 0))
