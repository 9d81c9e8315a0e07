-- Exam sheets: the header, its questions and its activities.

-- statement: sheets.load
select t.* from ct_jg_q8examsheet t
 where t.id = :sheetid::bigint and t.datalevel = 0;

-- statement: sheets.questions
-- A null ids array loads every question of the sheet, else only the listed ones.
-- Courseware sheets ('互动课件') load without stems, rich content and attachments.
select t.id, t.examsheetid, t.questiontype, t.coursename, t.score, t.answer, t.timelimit,
       t.orgid, t.createdate, t.selected, t.creator, t.datalevel, t.qno,
       t.candidatea, t.candidateb, t.candidatec, t.candidated, t.candidatee, t.candidatef,
       t.keyword, t.tags, t.difficultlevel, t.content_bk, t.queslibsrcid, t.bak_answer_num,
       t.groupid, t.quesanswsrcid, t.pid, t.ismain, t.updatestatus, t.groupname, t.kpoints,
       t.answercontent, t.origin, t.sectionid, t.code, t.displaystyle, t.quescategoryid,
       case when coalesce(t.pid, 0) = 0 then t.qno else p.qno end as quesno,
       case when :typename::text = '互动课件' then null
            else (select '[Q8Q_ATTACH_FILE=ct_jg_q8examques_att:' || min(a.ct_jg_q8examques_attid) || ']'
                    from ct_jg_q8examques_att a
                   where a.wfinstid = t.id and a.datalevel = 0) end as mediafile,
       t.memo,
       case when :typename::text = '互动课件' then null else t.title end as title,
       case when :typename::text = '互动课件' then null else t.content end as content
  from ct_jg_q8examques t
  left join ct_jg_q8examquesgroup s on s.id = t.groupid
  left join ct_jg_q8examques p on p.id = t.pid
 where t.datalevel = 0 and t.examsheetid = :sheetid::bigint
   and coalesce(t.ismain, 0) = 0
   and (:ids::bigint[] is null or t.id = any(:ids::bigint[]))
 order by coalesce(s.gno, 0), quesno, t.qno, t.id;

-- statement: sheets.activities
select t.* from ct_jg_q8examtest t
 where t.datalevel = 0 and t.sheetid = :sheetid::bigint
 order by t.id;

-- statement: sheets.save
-- outputs: res_id
select res_id from pkg_lectern_records.save_sheet(
    p_res_id => :res_id::bigint, p_datalevel => :datalevel::integer,
    p_title => :title::text, p_sheetcode => :sheetcode::text, p_typename => :typename::text,
    p_coursename => :coursename::text, p_sectionname => :sectionname::text,
    p_gradename => :gradename::text, p_schoolname => :schoolname::text,
    p_sharemode => :sharemode::integer, p_quescount => :quescount::integer,
    p_quesperscreen => :quesperscreen::integer, p_quesscore => :quesscore::float8,
    p_deftimelimit => :deftimelimit::integer, p_comments => :comments::text,
    p_displaytemplate => :displaytemplate::text, p_orgid => :orgid::bigint,
    p_creator => :creator::bigint, p_creatorname => :creatorname::text,
    p_createdate => :createdate::timestamp);
