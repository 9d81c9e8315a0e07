-- Record writes of the teaching data. Each takes the record's id (p_res_id)
-- and its pending operation (p_datalevel):
--   1     new id from the table's sequence, insert with datalevel 0;
--   3     lock the row (nowait) and mark it deleted (datalevel -1); a row
--         that is already deleted or missing is left alone;
--   other update every column of the live row, after locking it where the
--         record asks for it (sheets, questions, library questions, knowledge
--         points; not activities, answers and student groups). A row that is
--         missing or that another session deleted fails with the record's
--         missing-row error: an update never succeeds on zero rows and never
--         brings a deleted row back.
-- Each answers the id written in res_id. A lock held by another session fails
-- at once with SQLSTATE 55P03; nothing here waits for a row.
--
-- Batch forms take one array per column, all of the same length, and answer
-- res_id as an array. A row without an operation (the client pads a one-row
-- batch with an all-null row) is skipped and its res_id element is null. The
-- answer and question batches write their rows as sets, with the same checks
-- and results as the single forms.

create or replace function pkg_lectern_records.raise_missing(p_what text, p_id bigint)
returns void language plpgsql as $$
begin
    raise exception using message = format('ORA-20001: 要修改的%s不存在（id=%s）', p_what, p_id);
end $$;

-- Locks live rows for writing: a row held by another session fails at once
-- with SQLSTATE 55P03; a missing or deleted one (another session deleted it)
-- fails with the missing-record error, so that no save brings it back.
create or replace function pkg_lectern_records.lock_rows(p_table regclass, p_ids bigint[], p_what text)
returns void language plpgsql as $$
declare
    v_missing bigint;
begin
    if cardinality(p_ids) > 0 then
        execute format('with locked as (select id from %s where id = any($1) and datalevel = 0 for update nowait)
                        select w.id from unnest($1) w(id)
                         where not exists (select 1 from locked l where l.id = w.id) limit 1', p_table)
           into v_missing using p_ids;
        -- A null id is missing as well.
        if v_missing is not null or array_position(p_ids, null) is not null then
            perform pkg_lectern_records.raise_missing(p_what, v_missing);
        end if;
    end if;
end $$;

create or replace function pkg_lectern_records.lock_row(p_table regclass, p_id bigint, p_what text)
returns void language sql as $$
    select pkg_lectern_records.lock_rows(p_table, array[p_id], p_what);
$$;

-- Locks rows (nowait) and marks them deleted; a row that is missing or
-- already deleted is left alone.
create or replace function pkg_lectern_records.soft_delete_rows(p_table regclass, p_ids bigint[])
returns void language plpgsql as $$
begin
    if cardinality(p_ids) > 0 then
        execute format('select 1 from %s where id = any($1) for update nowait', p_table) using p_ids;
        execute format('update %s set datalevel = -1 where id = any($1)', p_table) using p_ids;
    end if;
end $$;

create or replace function pkg_lectern_records.soft_delete(p_table regclass, p_id bigint)
returns void language sql as $$
    select pkg_lectern_records.soft_delete_rows(p_table, array[p_id]);
$$;

-- Length shared by the arrays of a batch (null arrays are taken as all null).
create or replace function pkg_lectern_records.batch_size(variadic p_lengths integer[])
returns integer language plpgsql immutable as $$
declare
    v_min integer;
    v_max integer;
begin
    select min(l), max(l) into v_min, v_max from unnest(p_lengths) l where l is not null;
    if v_min is distinct from v_max then
        raise exception using message = 'ORA-20001: 批量数据的各列长度不一致';
    end if;
    return coalesce(v_max, 0);
end $$;

create or replace function pkg_lectern_records.skip_row(p_id bigint, p_datalevel integer)
returns boolean language sql immutable as $$
    select p_datalevel is null or (p_id is null and p_datalevel <> 1);
$$;

-- The id each row of a batch writes, in the order of the rows: a new one from the
-- sequence for an insert, the row's own otherwise, null for a skipped row.
-- (PL/pgSQL here and below keeps the plans of these per-batch helpers.)
create or replace function pkg_lectern_records.batch_targets(p_ids bigint[], p_datalevels integer[], p_sequence regclass)
returns bigint[] language plpgsql as $$
begin
    return coalesce((select array_agg(case when pkg_lectern_records.skip_row(u.id, u.op) then null
                                           when u.op = 1 then nextval(p_sequence) else u.id end order by u.ord)
                       from unnest(p_ids, p_datalevels) with ordinality u(id, op, ord)), '{}');
end $$;

-- The ids of a batch's deletes, or of its updates.
create or replace function pkg_lectern_records.batch_ids(p_targets bigint[], p_datalevels integer[], p_deletes boolean)
returns bigint[] language plpgsql immutable as $$
begin
    return coalesce((select array_agg(u.id) from unnest(p_targets, p_datalevels) u(id, op)
                      where u.id is not null and (u.op = 3) = p_deletes and u.op <> 1), '{}');
end $$;

----------------------------------------------------------------------------
-- Sheets

create or replace function pkg_lectern_records.save_sheet(
    p_res_id bigint, p_datalevel integer,
    p_title text, p_sheetcode text, p_typename text, p_coursename text,
    p_sectionname text, p_gradename text, p_schoolname text, p_sharemode integer,
    p_quescount integer, p_quesperscreen integer, p_quesscore double precision,
    p_deftimelimit integer, p_comments text, p_displaytemplate text,
    p_orgid bigint, p_creator bigint, p_creatorname text, p_createdate timestamp,
    out res_id bigint)
language plpgsql as $$
begin
    if p_datalevel = 1 then
        insert into ct_jg_q8examsheet (id, title, sheetcode, typename, coursename, sectionname,
            gradename, schoolname, sharemode, quescount, quesperscreen, quesscore, deftimelimit,
            comments, displaytemplate, orgid, creator, creatorname, createdate, datalevel)
        values (nextval('seq_ct_jg_q8examsheet'), p_title, p_sheetcode, p_typename, p_coursename,
            p_sectionname, p_gradename, p_schoolname, p_sharemode, p_quescount, p_quesperscreen,
            p_quesscore, p_deftimelimit, p_comments, p_displaytemplate, p_orgid, p_creator,
            p_creatorname, coalesce(p_createdate, localtimestamp), 0)
        returning id into res_id;
        return;
    end if;
    res_id := p_res_id;
    if p_datalevel = 3 then
        perform pkg_lectern_records.soft_delete('ct_jg_q8examsheet', res_id);
        return;
    end if;
    perform pkg_lectern_records.lock_row('ct_jg_q8examsheet', res_id, '试卷');
    update ct_jg_q8examsheet
       set title = p_title, sheetcode = p_sheetcode, typename = p_typename,
           coursename = p_coursename, sectionname = p_sectionname, gradename = p_gradename,
           schoolname = p_schoolname, sharemode = p_sharemode, quescount = p_quescount,
           quesperscreen = p_quesperscreen, quesscore = p_quesscore,
           deftimelimit = p_deftimelimit, comments = p_comments,
           displaytemplate = p_displaytemplate, orgid = p_orgid, creator = p_creator,
           creatorname = p_creatorname, createdate = p_createdate, datalevel = 0
     where id = res_id;
end $$;

----------------------------------------------------------------------------
-- Sheet questions. The three texts are stored whole; null stores an empty
-- value, as the client sends nothing for an empty text.

create or replace function pkg_lectern_records.save_question(
    p_res_id bigint, p_datalevel integer,
    p_examsheetid bigint, p_questiontype integer, p_qno integer, p_title text,
    p_coursename text, p_score double precision,
    p_candidatea text, p_candidateb text, p_candidatec text,
    p_candidated text, p_candidatee text, p_candidatef text,
    p_bak_answer_num integer, p_answer text, p_timelimit integer, p_selected integer,
    p_keyword text, p_tags text, p_difficultlevel integer, p_memo text,
    p_queslibsrcid bigint, p_orgid bigint, p_creator bigint, p_createdate timestamp,
    p_ismain integer, p_pid bigint, p_groupid bigint, p_groupname text,
    p_quescategoryid bigint,
    p_content bytea, p_answercontent bytea, p_answerana bytea,
    out res_id bigint)
language plpgsql as $$
begin
    if p_datalevel = 1 then
        insert into ct_jg_q8examques (id, examsheetid, questiontype, qno, title, content,
            coursename, score, candidatea, candidateb, candidatec, candidated, candidatee,
            candidatef, bak_answer_num, answer, answercontent, answerana, timelimit, selected,
            keyword, tags, difficultlevel, memo, queslibsrcid, orgid, creator, createdate,
            ismain, pid, groupid, groupname, quescategoryid, datalevel)
        values (nextval('seq_ct_jg_q8examques'), p_examsheetid, p_questiontype, p_qno, p_title,
            coalesce(p_content, ''::bytea), p_coursename, p_score, p_candidatea, p_candidateb,
            p_candidatec, p_candidated, p_candidatee, p_candidatef, p_bak_answer_num, p_answer,
            coalesce(p_answercontent, ''::bytea), coalesce(p_answerana, ''::bytea), p_timelimit,
            p_selected, p_keyword, p_tags, p_difficultlevel, p_memo, p_queslibsrcid, p_orgid,
            p_creator, coalesce(p_createdate, localtimestamp), p_ismain, p_pid, p_groupid,
            p_groupname, p_quescategoryid, 0)
        returning id into res_id;
        return;
    end if;
    res_id := p_res_id;
    if p_datalevel = 3 then
        perform pkg_lectern_records.soft_delete('ct_jg_q8examques', res_id);
        return;
    end if;
    perform pkg_lectern_records.lock_row('ct_jg_q8examques', res_id, '题目');
    update ct_jg_q8examques
       set examsheetid = p_examsheetid, questiontype = p_questiontype, qno = p_qno,
           title = p_title, content = coalesce(p_content, ''::bytea),
           coursename = p_coursename, score = p_score,
           candidatea = p_candidatea, candidateb = p_candidateb, candidatec = p_candidatec,
           candidated = p_candidated, candidatee = p_candidatee, candidatef = p_candidatef,
           bak_answer_num = p_bak_answer_num, answer = p_answer,
           answercontent = coalesce(p_answercontent, ''::bytea),
           answerana = coalesce(p_answerana, ''::bytea),
           timelimit = p_timelimit, selected = p_selected, keyword = p_keyword, tags = p_tags,
           difficultlevel = p_difficultlevel, memo = p_memo, queslibsrcid = p_queslibsrcid,
           orgid = p_orgid, creator = p_creator, createdate = p_createdate,
           ismain = p_ismain, pid = p_pid, groupid = p_groupid, groupname = p_groupname,
           quescategoryid = p_quescategoryid, datalevel = 0
     where id = res_id;
end $$;

-- The rows of a question batch, each with the id it writes.
create or replace function pkg_lectern_records.question_rows(
    p_id bigint[], p_datalevel integer[],
    p_examsheetid bigint[], p_questiontype integer[], p_qno integer[], p_title text[],
    p_coursename text[], p_score double precision[],
    p_candidatea text[], p_candidateb text[], p_candidatec text[],
    p_candidated text[], p_candidatee text[], p_candidatef text[],
    p_bak_answer_num integer[], p_answer text[], p_timelimit integer[], p_selected integer[],
    p_keyword text[], p_tags text[], p_difficultlevel integer[], p_memo text[],
    p_queslibsrcid bigint[], p_orgid bigint[], p_creator bigint[], p_createdate timestamp[],
    p_ismain integer[], p_pid bigint[], p_groupid bigint[], p_groupname text[],
    p_quescategoryid bigint[], p_content bytea[], p_answercontent bytea[], p_answerana bytea[])
returns table (id bigint, op integer, examsheetid bigint, questiontype integer, qno integer,
    title text, coursename text, score double precision, candidatea text, candidateb text,
    candidatec text, candidated text, candidatee text, candidatef text, bak_answer_num integer,
    answer text, timelimit integer, selected integer, keyword text, tags text,
    difficultlevel integer, memo text, queslibsrcid bigint, orgid bigint, creator bigint,
    createdate timestamp, ismain integer, pid bigint, groupid bigint, groupname text,
    quescategoryid bigint, content bytea, answercontent bytea, answerana bytea)
language sql immutable as $$
    select * from unnest(p_id, p_datalevel, p_examsheetid, p_questiontype, p_qno, p_title,
        p_coursename, p_score, p_candidatea, p_candidateb, p_candidatec, p_candidated,
        p_candidatee, p_candidatef, p_bak_answer_num, p_answer, p_timelimit, p_selected,
        p_keyword, p_tags, p_difficultlevel, p_memo, p_queslibsrcid, p_orgid, p_creator,
        p_createdate, p_ismain, p_pid, p_groupid, p_groupname, p_quescategoryid, p_content,
        p_answercontent, p_answerana);
$$;

-- Up to 20 questions in one round trip, written as a set with the same checks
-- and results as save_question row by row. Each stored (not deleted) question
-- is post-processed; p_update_kp 1 closes the question's live knowledge-point
-- relations (the client sends the new ones afterwards). Sub-questions of a
-- parent inserted in the same batch get the parent's new id.
create or replace function pkg_lectern_records.save_question_batch(
    p_res_id bigint[], p_datalevel integer[],
    p_examsheetid bigint[], p_questiontype integer[], p_qno integer[], p_title text[],
    p_coursename text[], p_score double precision[],
    p_candidatea text[], p_candidateb text[], p_candidatec text[],
    p_candidated text[], p_candidatee text[], p_candidatef text[],
    p_bak_answer_num integer[], p_answer text[], p_timelimit integer[], p_selected integer[],
    p_keyword text[], p_tags text[], p_difficultlevel integer[], p_memo text[],
    p_queslibsrcid bigint[], p_orgid bigint[], p_creator bigint[], p_createdate timestamp[],
    p_ismain integer[], p_pid bigint[], p_groupid bigint[], p_groupname text[],
    p_quescategoryid bigint[], p_userid bigint[], p_update_kp integer[],
    p_content bytea[], p_answercontent bytea[], p_answerana bytea[],
    out res_id bigint[])
language plpgsql as $$
declare
    n    integer := pkg_lectern_records.batch_size(
        cardinality(p_res_id), cardinality(p_datalevel), cardinality(p_examsheetid),
        cardinality(p_questiontype), cardinality(p_qno), cardinality(p_title),
        cardinality(p_coursename), cardinality(p_score), cardinality(p_candidatea),
        cardinality(p_candidateb), cardinality(p_candidatec), cardinality(p_candidated),
        cardinality(p_candidatee), cardinality(p_candidatef), cardinality(p_bak_answer_num),
        cardinality(p_answer), cardinality(p_timelimit), cardinality(p_selected),
        cardinality(p_keyword), cardinality(p_tags), cardinality(p_difficultlevel),
        cardinality(p_memo), cardinality(p_queslibsrcid), cardinality(p_orgid),
        cardinality(p_creator), cardinality(p_createdate), cardinality(p_ismain),
        cardinality(p_pid), cardinality(p_groupid), cardinality(p_groupname),
        cardinality(p_quescategoryid), cardinality(p_userid), cardinality(p_update_kp),
        cardinality(p_content), cardinality(p_answercontent), cardinality(p_answerana));
    v_updated bigint[];
begin
    res_id := pkg_lectern_records.batch_targets(p_res_id, p_datalevel, 'seq_ct_jg_q8examques');
    v_updated := pkg_lectern_records.batch_ids(res_id, p_datalevel, false);
    perform pkg_lectern_records.lock_rows('ct_jg_q8examques', v_updated, '题目');
    perform pkg_lectern_records.soft_delete_rows('ct_jg_q8examques',
        pkg_lectern_records.batch_ids(res_id, p_datalevel, true));

    insert into ct_jg_q8examques (id, examsheetid, questiontype, qno, title, content,
        coursename, score, candidatea, candidateb, candidatec, candidated, candidatee,
        candidatef, bak_answer_num, answer, answercontent, answerana, timelimit, selected,
        keyword, tags, difficultlevel, memo, queslibsrcid, orgid, creator, createdate,
        ismain, pid, groupid, groupname, quescategoryid, datalevel)
    select r.id, r.examsheetid, r.questiontype, r.qno, r.title, coalesce(r.content, ''::bytea),
           r.coursename, r.score, r.candidatea, r.candidateb, r.candidatec, r.candidated,
           r.candidatee, r.candidatef, r.bak_answer_num, r.answer,
           coalesce(r.answercontent, ''::bytea), coalesce(r.answerana, ''::bytea), r.timelimit,
           r.selected, r.keyword, r.tags, r.difficultlevel, r.memo, r.queslibsrcid, r.orgid,
           r.creator, coalesce(r.createdate, localtimestamp), r.ismain, r.pid, r.groupid,
           r.groupname, r.quescategoryid, 0
      from pkg_lectern_records.question_rows(res_id, p_datalevel, p_examsheetid, p_questiontype,
               p_qno, p_title, p_coursename, p_score, p_candidatea, p_candidateb, p_candidatec,
               p_candidated, p_candidatee, p_candidatef, p_bak_answer_num, p_answer, p_timelimit,
               p_selected, p_keyword, p_tags, p_difficultlevel, p_memo, p_queslibsrcid, p_orgid,
               p_creator, p_createdate, p_ismain, p_pid, p_groupid, p_groupname,
               p_quescategoryid, p_content, p_answercontent, p_answerana) r
     where r.op = 1;
    if cardinality(v_updated) > 0 then
        update ct_jg_q8examques q
           set examsheetid = r.examsheetid, questiontype = r.questiontype, qno = r.qno,
               title = r.title, content = coalesce(r.content, ''::bytea),
               coursename = r.coursename, score = r.score,
               candidatea = r.candidatea, candidateb = r.candidateb, candidatec = r.candidatec,
               candidated = r.candidated, candidatee = r.candidatee, candidatef = r.candidatef,
               bak_answer_num = r.bak_answer_num, answer = r.answer,
               answercontent = coalesce(r.answercontent, ''::bytea),
               answerana = coalesce(r.answerana, ''::bytea),
               timelimit = r.timelimit, selected = r.selected, keyword = r.keyword,
               tags = r.tags, difficultlevel = r.difficultlevel, memo = r.memo,
               queslibsrcid = r.queslibsrcid, orgid = r.orgid, creator = r.creator,
               createdate = r.createdate, ismain = r.ismain, pid = r.pid, groupid = r.groupid,
               groupname = r.groupname, quescategoryid = r.quescategoryid, datalevel = 0
          from pkg_lectern_records.question_rows(res_id, p_datalevel, p_examsheetid,
                   p_questiontype, p_qno, p_title, p_coursename, p_score, p_candidatea,
                   p_candidateb, p_candidatec, p_candidated, p_candidatee, p_candidatef,
                   p_bak_answer_num, p_answer, p_timelimit, p_selected, p_keyword, p_tags,
                   p_difficultlevel, p_memo, p_queslibsrcid, p_orgid, p_creator, p_createdate,
                   p_ismain, p_pid, p_groupid, p_groupname, p_quescategoryid, p_content,
                   p_answercontent, p_answerana) r
         where q.id = any(v_updated) and q.id = r.id and r.op not in (1, 3);
    end if;

    perform pkg_q8class_examsheet.afterquestionssaved(
        array(select s.id from unnest(res_id, p_datalevel) s(id, op) where s.id is not null and s.op <> 3));
    update ct_jg_q8kprela set datalevel = -1
     where targettype = 2 and datalevel = 0
       and targetid in (select k.id from unnest(res_id, p_update_kp) k(id, replace) where k.replace = 1);
    -- A new sub-question names its new parent by the parent's temporary id, which
    -- the client makes negative so that it never matches a stored id.
    update ct_jg_q8examques q set pid = m.new_id
      from unnest(p_res_id, p_datalevel, res_id) m(old_id, op, new_id)
     where m.op = 1 and m.old_id < 0 and m.new_id is not null
       and q.id = any(res_id) and q.pid = m.old_id;
end $$;

----------------------------------------------------------------------------
-- Library questions. A new question without a number takes its id as number.

create or replace function pkg_lectern_records.save_library_question(
    p_res_id bigint, p_datalevel integer,
    p_orderno integer, p_title text,
    p_bak_answer1 text, p_bak_answer2 text, p_bak_answer3 text,
    p_bak_answer4 text, p_bak_answer5 text, p_bak_answer6 text,
    p_true_answer text, p_diflevel integer, p_keyword text, p_tags text, p_memo text,
    p_creator bigint, p_createdate timestamp, p_questiontype integer, p_pid bigint,
    p_ismain integer, p_bak_answer_num integer, p_sharemode integer, p_quescategoryid bigint,
    p_content bytea, p_answercontent bytea, p_answerana bytea,
    out res_id bigint)
language plpgsql as $$
begin
    if p_datalevel = 1 then
        res_id := nextval('seq_ct_jg_quesman');
        insert into ct_jg_quesman (id, orderno, title, content, bak_answer1, bak_answer2,
            bak_answer3, bak_answer4, bak_answer5, bak_answer6, true_answer, answercontent,
            answerana, diflevel, keyword, tags, memo, creator, createdate, questiontype, pid,
            ismain, bak_answer_num, sharemode, quescategoryid, datalevel)
        values (res_id, coalesce(nullif(p_orderno, 0), res_id), p_title,
            coalesce(p_content, ''::bytea), p_bak_answer1, p_bak_answer2, p_bak_answer3,
            p_bak_answer4, p_bak_answer5, p_bak_answer6, p_true_answer,
            coalesce(p_answercontent, ''::bytea), coalesce(p_answerana, ''::bytea),
            p_diflevel, p_keyword, p_tags, p_memo, p_creator,
            coalesce(p_createdate, localtimestamp), p_questiontype, p_pid, p_ismain,
            p_bak_answer_num, p_sharemode, p_quescategoryid, 0);
        return;
    end if;
    res_id := p_res_id;
    if p_datalevel = 3 then
        perform pkg_lectern_records.soft_delete('ct_jg_quesman', res_id);
        return;
    end if;
    perform pkg_lectern_records.lock_row('ct_jg_quesman', res_id, '题库题目');
    update ct_jg_quesman
       set orderno = p_orderno, title = p_title, content = coalesce(p_content, ''::bytea),
           bak_answer1 = p_bak_answer1, bak_answer2 = p_bak_answer2,
           bak_answer3 = p_bak_answer3, bak_answer4 = p_bak_answer4,
           bak_answer5 = p_bak_answer5, bak_answer6 = p_bak_answer6,
           true_answer = p_true_answer, answercontent = coalesce(p_answercontent, ''::bytea),
           answerana = coalesce(p_answerana, ''::bytea), diflevel = p_diflevel,
           keyword = p_keyword, tags = p_tags, memo = p_memo, creator = p_creator,
           createdate = p_createdate, questiontype = p_questiontype, pid = p_pid,
           ismain = p_ismain, bak_answer_num = p_bak_answer_num, sharemode = p_sharemode,
           quescategoryid = p_quescategoryid, datalevel = 0
     where id = res_id;
end $$;

----------------------------------------------------------------------------
-- Knowledge-point relations

create or replace function pkg_lectern_records.save_kpoint(
    p_res_id bigint, p_datalevel integer,
    p_kpid bigint, p_targetid bigint, p_targettype integer, p_notes text,
    p_creator bigint, p_createdate timestamp,
    out res_id bigint)
language plpgsql as $$
begin
    if p_datalevel = 1 then
        insert into ct_jg_q8kprela (id, kpid, targetid, targettype, notes, creator, createdate, datalevel)
        values (nextval('seq_ct_jg_q8kprela'), p_kpid, p_targetid, p_targettype, p_notes,
                p_creator, coalesce(p_createdate, localtimestamp), 0)
        returning id into res_id;
        return;
    end if;
    res_id := p_res_id;
    if p_datalevel = 3 then
        perform pkg_lectern_records.soft_delete('ct_jg_q8kprela', res_id);
        return;
    end if;
    perform pkg_lectern_records.lock_row('ct_jg_q8kprela', res_id, '知识点关联');
    update ct_jg_q8kprela
       set kpid = p_kpid, targetid = p_targetid, targettype = p_targettype, notes = p_notes,
           creator = p_creator, createdate = p_createdate, datalevel = 0
     where id = res_id;
end $$;

create or replace function pkg_lectern_records.save_kpoint_batch(
    p_res_id bigint[], p_datalevel integer[],
    p_kpid bigint[], p_targetid bigint[], p_targettype integer[], p_notes text[],
    p_creator bigint[], p_createdate timestamp[],
    out res_id bigint[])
language plpgsql as $$
declare
    n integer := pkg_lectern_records.batch_size(
        cardinality(p_res_id), cardinality(p_datalevel), cardinality(p_kpid),
        cardinality(p_targetid), cardinality(p_targettype), cardinality(p_notes),
        cardinality(p_creator), cardinality(p_createdate));
begin
    res_id := array_fill(null::bigint, array[n]);
    for i in 1 .. n loop
        continue when pkg_lectern_records.skip_row(p_res_id[i], p_datalevel[i]);
        res_id[i] := pkg_lectern_records.save_kpoint(p_res_id[i], p_datalevel[i], p_kpid[i],
            p_targetid[i], p_targettype[i], p_notes[i], p_creator[i], p_createdate[i]);
    end loop;
end $$;

----------------------------------------------------------------------------
-- Activities. A new activity whose memo (its GUID) is already stored was
-- uploaded before: when the row is the session's own teacher's, the upload is
-- repeated (its commit went through but the offline file still says new) and
-- updates that row; another teacher's row answers res_id -555 and nothing is
-- written. The unique index on memo decides, so two uploads at the same moment
-- cannot both insert: the second waits for the first and then sees the row.

create or replace function pkg_lectern_records.save_activity(
    p_res_id bigint, p_datalevel integer,
    p_sheetid bigint, p_classid bigint, p_caption text, p_typename text, p_memo text,
    p_currentquestion integer, p_orgid bigint, p_creator bigint, p_createdate timestamp,
    p_examstatus integer,
    out res_id bigint)
language plpgsql as $$
begin
    if p_datalevel = 1 then
        insert into ct_jg_q8examtest (id, sheetid, classid, caption, typename, memo,
            currentquestion, orgid, creator, createdate, examstatus, datalevel)
        values (nextval('seq_ct_jg_q8examtest'), p_sheetid, p_classid, p_caption, p_typename,
            p_memo, p_currentquestion, p_orgid, p_creator,
            coalesce(p_createdate, localtimestamp), p_examstatus, 0)
        on conflict (memo) do nothing
        returning id into res_id;
        if res_id is not null then
            perform pkg_q8class.initactivetestreinfo(res_id);
            return;
        end if;
        select t.id into res_id from ct_jg_q8examtest t
         where t.memo = p_memo and t.datalevel = 0 and t.creator = lectern_access.staff_id();
        if res_id is null then
            res_id := -555;
            return;
        end if;
    else
        res_id := p_res_id;
    end if;
    if p_datalevel = 3 then
        perform pkg_lectern_records.soft_delete('ct_jg_q8examtest', res_id);
        return;
    end if;
    update ct_jg_q8examtest
       set sheetid = p_sheetid, classid = p_classid, caption = p_caption,
           typename = p_typename, memo = p_memo, currentquestion = p_currentquestion,
           orgid = p_orgid, creator = p_creator, examstatus = p_examstatus, datalevel = 0
     where id = res_id and datalevel = 0;
    if not found then
        perform pkg_lectern_records.raise_missing('活动', res_id);
    end if;
end $$;

----------------------------------------------------------------------------
-- Answers

create or replace function pkg_lectern_records.save_answer(
    p_res_id bigint, p_datalevel integer,
    p_questionid bigint, p_studentid bigint, p_activetestid bigint, p_answer text,
    p_firstanstime timestamp, p_lastanstime timestamp, p_anscount integer,
    p_isright integer, p_score double precision, p_memo text, p_orgid bigint,
    p_creator bigint, p_createdate timestamp,
    out res_id bigint)
language plpgsql as $$
begin
    if p_datalevel = 1 then
        select r.id, r.op into p_res_id, p_datalevel
          from pkg_lectern_records.repeated_answers(array[p_res_id], array[p_datalevel],
                   array[p_activetestid], array[p_questionid], array[p_studentid]) r;
    end if;
    if p_datalevel = 1 then
        insert into ct_jg_q8examansw (id, questionid, studentid, activetestid, answer,
            firstanstime, lastanstime, anscount, isright, score, memo, orgid, creator,
            createdate, datalevel)
        values (nextval('seq_ct_jg_q8examansw'), p_questionid, p_studentid, p_activetestid,
            p_answer, p_firstanstime, p_lastanstime, p_anscount, p_isright, p_score, p_memo,
            p_orgid, p_creator, coalesce(p_createdate, localtimestamp), 0)
        returning id into res_id;
    elsif p_datalevel = 3 then
        res_id := p_res_id;
        perform pkg_lectern_records.soft_delete('ct_jg_q8examansw', res_id);
    else
        res_id := p_res_id;
        update ct_jg_q8examansw
           set questionid = p_questionid, studentid = p_studentid,
               activetestid = p_activetestid, answer = p_answer,
               firstanstime = p_firstanstime, lastanstime = p_lastanstime,
               anscount = p_anscount, isright = p_isright, score = p_score, memo = p_memo,
               orgid = p_orgid, creator = p_creator, createdate = p_createdate, datalevel = 0
         where id = res_id and datalevel = 0;
        if not found then
            perform pkg_lectern_records.raise_missing('答题', res_id);
        end if;
    end if;
    -- Deleting an answer changes the counts as much as storing one.
    perform pkg_q8class.updatequesansnum(res_id);
end $$;

-- A new answer of a question and student that its activity already holds is
-- an upload repeated after its commit: it updates the stored row. Answers each
-- row's id and operation, the stored row's id and 2 for such a repeat. Two
-- uploads of one activity take turns through a transaction lock of the
-- activity's answers (first key 7405: the answers), so that they do not both
-- insert; the activity's row itself stays free for the teacher's other work.
create or replace function pkg_lectern_records.repeated_answers(
    p_id bigint[], p_datalevel integer[], p_activetestid bigint[], p_questionid bigint[],
    p_studentid bigint[])
returns table (id bigint, op integer, ord bigint)
language plpgsql as $$
begin
    perform pg_advisory_xact_lock(7405, t.testid::integer)
       from (select distinct u.testid from unnest(p_activetestid, p_datalevel) u(testid, op)
              where u.op = 1 and u.testid is not null order by u.testid) t;
    return query
    select coalesce(e.id, u.id), case when e.id is null then u.op else 2 end, u.ord
      from unnest(p_id, p_datalevel, p_activetestid, p_questionid, p_studentid)
           with ordinality u(id, op, testid, quesid, stuid, ord)
      left join lateral (
            select a.id from ct_jg_q8examansw a
             where u.op = 1 and a.activetestid = u.testid and a.questionid = u.quesid
               and a.studentid = u.stuid and a.datalevel = 0
             order by a.id limit 1) e on true
     order by u.ord;
end $$;

-- The rows of an answer batch, each with the id it writes.
create or replace function pkg_lectern_records.answer_rows(
    p_id bigint[], p_datalevel integer[],
    p_questionid bigint[], p_studentid bigint[], p_activetestid bigint[], p_answer text[],
    p_firstanstime timestamp[], p_lastanstime timestamp[], p_anscount integer[],
    p_isright integer[], p_score double precision[], p_memo text[], p_orgid bigint[],
    p_creator bigint[], p_createdate timestamp[])
returns table (id bigint, op integer, questionid bigint, studentid bigint, activetestid bigint,
    answer text, firstanstime timestamp, lastanstime timestamp, anscount integer,
    isright integer, score double precision, memo text, orgid bigint, creator bigint,
    createdate timestamp)
language sql immutable as $$
    select * from unnest(p_id, p_datalevel, p_questionid, p_studentid, p_activetestid, p_answer,
        p_firstanstime, p_lastanstime, p_anscount, p_isright, p_score, p_memo, p_orgid,
        p_creator, p_createdate);
$$;

-- Up to 50 answers in one round trip, written as a set: the same checks and
-- results as save_answer row by row, and the statistics of every activity
-- question that the batch touched refreshed once. Each kind of write runs only
-- when the batch has rows of that kind; new answers look up only their own
-- question and student (an upload repeated after its commit).
create or replace function pkg_lectern_records.save_answer_batch(
    p_res_id bigint[], p_datalevel integer[],
    p_questionid bigint[], p_studentid bigint[], p_activetestid bigint[], p_answer text[],
    p_firstanstime timestamp[], p_lastanstime timestamp[], p_anscount integer[],
    p_isright integer[], p_score double precision[], p_memo text[], p_orgid bigint[],
    p_creator bigint[], p_createdate timestamp[],
    out res_id bigint[])
language plpgsql as $$
declare
    n integer := pkg_lectern_records.batch_size(
        cardinality(p_res_id), cardinality(p_datalevel), cardinality(p_questionid),
        cardinality(p_studentid), cardinality(p_activetestid), cardinality(p_answer),
        cardinality(p_firstanstime), cardinality(p_lastanstime), cardinality(p_anscount),
        cardinality(p_isright), cardinality(p_score), cardinality(p_memo),
        cardinality(p_orgid), cardinality(p_creator), cardinality(p_createdate));
    v_deleted bigint[];
    v_updated bigint[];
    v_missing bigint;
    v_tests   bigint[];
    v_questions bigint[];
begin
    select array_agg(r.id order by r.ord), array_agg(r.op order by r.ord) into p_res_id, p_datalevel
      from pkg_lectern_records.repeated_answers(p_res_id, p_datalevel, p_activetestid, p_questionid,
               p_studentid) r;
    res_id := pkg_lectern_records.batch_targets(p_res_id, p_datalevel, 'seq_ct_jg_q8examansw');
    v_deleted := pkg_lectern_records.batch_ids(res_id, p_datalevel, true);
    v_updated := pkg_lectern_records.batch_ids(res_id, p_datalevel, false);

    perform pkg_lectern_records.soft_delete_rows('ct_jg_q8examansw', v_deleted);
    insert into ct_jg_q8examansw (id, questionid, studentid, activetestid, answer,
        firstanstime, lastanstime, anscount, isright, score, memo, orgid, creator,
        createdate, datalevel)
    select r.id, r.questionid, r.studentid, r.activetestid, r.answer, r.firstanstime,
           r.lastanstime, r.anscount, r.isright, r.score, r.memo, r.orgid, r.creator,
           coalesce(r.createdate, localtimestamp), 0
      from pkg_lectern_records.answer_rows(res_id, p_datalevel, p_questionid, p_studentid,
               p_activetestid, p_answer, p_firstanstime, p_lastanstime, p_anscount, p_isright,
               p_score, p_memo, p_orgid, p_creator, p_createdate) r
     where r.op = 1;
    if cardinality(v_updated) > 0 then
        with updated as (
            update ct_jg_q8examansw a
               set questionid = r.questionid, studentid = r.studentid,
                   activetestid = r.activetestid, answer = r.answer,
                   firstanstime = r.firstanstime, lastanstime = r.lastanstime,
                   anscount = r.anscount, isright = r.isright, score = r.score, memo = r.memo,
                   orgid = r.orgid, creator = r.creator, createdate = r.createdate, datalevel = 0
              from pkg_lectern_records.answer_rows(res_id, p_datalevel, p_questionid, p_studentid,
                       p_activetestid, p_answer, p_firstanstime, p_lastanstime, p_anscount,
                       p_isright, p_score, p_memo, p_orgid, p_creator, p_createdate) r
             where a.id = any(v_updated) and a.id = r.id and r.op not in (1, 3) and a.datalevel = 0
            returning a.id)
        select w.id into v_missing from unnest(v_updated) w(id)
         where not exists (select 1 from updated u where u.id = w.id) limit 1;
        if v_missing is not null then
            perform pkg_lectern_records.raise_missing('答题', v_missing);
        end if;
    end if;

    -- Deleting an answer changes the counts as much as storing one.
    select array_agg(r.testid), array_agg(r.quesid) into v_tests, v_questions
      from unnest(res_id, p_datalevel, p_activetestid, p_questionid) r(id, op, testid, quesid)
     where r.id is not null and r.op <> 3;
    if cardinality(v_deleted) > 0 then
        select v_tests || array_agg(a.activetestid), v_questions || array_agg(a.questionid)
          into v_tests, v_questions
          from ct_jg_q8examansw a where a.id = any(v_deleted);
    end if;
    perform pkg_q8class.refreshquesstats(v_tests, v_questions);
end $$;

-- The picture or recording of a media answer. A missing answer row is
-- ignored (res_id null).
create or replace function pkg_lectern_records.save_answer_content(
    p_res_id bigint, p_content bytea, out res_id bigint)
language plpgsql as $$
begin
    perform 1 from ct_jg_q8examansw where id = p_res_id for update nowait;
    if found then
        update ct_jg_q8examansw set answercontent = coalesce(p_content, ''::bytea)
         where id = p_res_id;
        res_id := p_res_id;
    end if;
end $$;

----------------------------------------------------------------------------
-- Student groups and their members. Datalevel 4 (new and deleted again)
-- stores nothing.

create or replace function pkg_lectern_records.save_stu_group(
    p_res_id bigint, p_datalevel integer,
    p_pid bigint, p_classid bigint, p_caption text, p_typename text, p_memo text,
    p_orgid bigint, p_creatorid bigint, p_createdate timestamp,
    out res_id bigint)
language plpgsql as $$
begin
    res_id := p_res_id;
    if p_datalevel = 4 then
        return;
    elsif p_datalevel = 1 then
        insert into ct_jg_q8stugroup (id, pid, classid, caption, typename, memo, orgid,
            creatorid, createdate, datalevel)
        values (nextval('seq_ct_jg_q8stugroup'), p_pid, p_classid, p_caption, p_typename,
            p_memo, p_orgid, p_creatorid, coalesce(p_createdate, localtimestamp), 0)
        returning id into res_id;
    elsif p_datalevel = 3 then
        perform pkg_lectern_records.soft_delete('ct_jg_q8stugroup', res_id);
    else
        update ct_jg_q8stugroup
           set pid = p_pid, classid = p_classid, caption = p_caption, typename = p_typename,
               memo = p_memo, orgid = p_orgid, creatorid = p_creatorid,
               createdate = p_createdate, datalevel = 0
         where id = res_id and datalevel = 0;
        if not found then
            perform pkg_lectern_records.raise_missing('学生分组', res_id);
        end if;
    end if;
end $$;

create or replace function pkg_lectern_records.save_stu_grp_rel(
    p_res_id bigint, p_datalevel integer,
    p_stuid bigint, p_rootgroupid bigint, p_subgroupid bigint,
    p_orgid bigint, p_creatorid bigint, p_createdate timestamp,
    out res_id bigint)
language plpgsql as $$
begin
    res_id := p_res_id;
    if p_datalevel = 4 then
        return;
    elsif p_datalevel = 1 then
        insert into ct_jg_q8stugrprel (id, stuid, rootgroupid, subgroupid, orgid, creatorid,
            createdate, datalevel)
        values (nextval('seq_ct_jg_q8stugrprel'), p_stuid, p_rootgroupid, p_subgroupid,
            p_orgid, p_creatorid, coalesce(p_createdate, localtimestamp), 0)
        returning id into res_id;
    elsif p_datalevel = 3 then
        perform pkg_lectern_records.soft_delete('ct_jg_q8stugrprel', res_id);
    else
        update ct_jg_q8stugrprel
           set stuid = p_stuid, rootgroupid = p_rootgroupid, subgroupid = p_subgroupid,
               orgid = p_orgid, creatorid = p_creatorid, createdate = p_createdate,
               datalevel = 0
         where id = res_id and datalevel = 0;
        if not found then
            perform pkg_lectern_records.raise_missing('分组成员', res_id);
        end if;
    end if;
end $$;

----------------------------------------------------------------------------
-- Classes and students

create or replace function pkg_lectern_records.save_student_pod(
    p_res_id bigint, p_podno integer, p_podstatus text, out res_id bigint)
language plpgsql as $$
begin
    res_id := p_res_id;
    perform pkg_lectern_records.lock_row('ct_jg_student', res_id, '学生');
    update ct_jg_student set podno = p_podno, podstatus = p_podstatus where id = res_id;
end $$;

-- Stores a class's radio channel and address when no other live class uses
-- the same address key; free is 1 when stored, 0 when the key is taken.
create or replace function pkg_lectern_records.store_radio_for_class(
    p_classid bigint, p_podchannelno integer, p_podaddress text, p_podaddrid text,
    out free integer)
language plpgsql as $$
begin
    perform pkg_lectern_records.lock_row('ct_jg_class', p_classid, '班级');
    if exists (select 1 from ct_jg_class
                where podaddrid = p_podaddrid and id <> p_classid and datalevel = 0) then
        free := 0;
        return;
    end if;
    begin
        update ct_jg_class
           set podchannelno = p_podchannelno, podaddress = p_podaddress, podaddrid = p_podaddrid
         where id = p_classid;
        free := 1;
    exception when unique_violation then
        -- Another session stored the same key for its class a moment ago.
        free := 0;
    end;
end $$;
