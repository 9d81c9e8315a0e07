-- Sheet questions, library questions and knowledge-point relations.
-- content, answercontent and answerana are the whole texts as bytes.

-- statement: questions.save
-- outputs: res_id
select res_id from pkg_lectern_records.save_question(
    p_res_id => :res_id::bigint, p_datalevel => :datalevel::integer,
    p_examsheetid => :examsheetid::bigint, p_questiontype => :questiontype::integer,
    p_qno => :qno::integer, p_title => :title::text, p_coursename => :coursename::text,
    p_score => :score::float8,
    p_candidatea => :candidatea::text, p_candidateb => :candidateb::text,
    p_candidatec => :candidatec::text, p_candidated => :candidated::text,
    p_candidatee => :candidatee::text, p_candidatef => :candidatef::text,
    p_bak_answer_num => :bak_answer_num::integer, p_answer => :answer::text,
    p_timelimit => :timelimit::integer, p_selected => :selected::integer,
    p_keyword => :keyword::text, p_tags => :tags::text,
    p_difficultlevel => :difficultlevel::integer, p_memo => :memo::text,
    p_queslibsrcid => :queslibsrcid::bigint, p_orgid => :orgid::bigint,
    p_creator => :creator::bigint, p_createdate => :createdate::timestamp,
    p_ismain => :ismain::integer, p_pid => :pid::bigint, p_groupid => :groupid::bigint,
    p_groupname => :groupname::text, p_quescategoryid => :quescategoryid::bigint,
    p_content => :content::bytea, p_answercontent => :answercontent::bytea,
    p_answerana => :answerana::bytea);

-- statement: questions.load
-- One live sheet question with every column; content, answercontent and answerana as bytes.
select t.* from ct_jg_q8examques t where t.id = :id::bigint and t.datalevel = 0;

-- statement: questions.after_save
select pkg_q8class_examsheet.genexamquesinfoaftersaveposted(:id::bigint, :userid::bigint);

-- statement: questions.batch
-- hint: LONG_TIME_SQL_30S
-- outputs: res_id
select res_id from pkg_lectern_records.save_question_batch(
    p_res_id => :res_id::bigint[], p_datalevel => :datalevel::integer[],
    p_examsheetid => :examsheetid::bigint[], p_questiontype => :questiontype::integer[],
    p_qno => :qno::integer[], p_title => :title::text[], p_coursename => :coursename::text[],
    p_score => :score::float8[],
    p_candidatea => :candidatea::text[], p_candidateb => :candidateb::text[],
    p_candidatec => :candidatec::text[], p_candidated => :candidated::text[],
    p_candidatee => :candidatee::text[], p_candidatef => :candidatef::text[],
    p_bak_answer_num => :bak_answer_num::integer[], p_answer => :answer::text[],
    p_timelimit => :timelimit::integer[], p_selected => :selected::integer[],
    p_keyword => :keyword::text[], p_tags => :tags::text[],
    p_difficultlevel => :difficultlevel::integer[], p_memo => :memo::text[],
    p_queslibsrcid => :queslibsrcid::bigint[], p_orgid => :orgid::bigint[],
    p_creator => :creator::bigint[], p_createdate => :createdate::timestamp[],
    p_ismain => :ismain::integer[], p_pid => :pid::bigint[], p_groupid => :groupid::bigint[],
    p_groupname => :groupname::text[], p_quescategoryid => :quescategoryid::bigint[],
    p_userid => :userid::bigint[], p_update_kp => :update_kp::integer[],
    p_content => :content::bytea[], p_answercontent => :answercontent::bytea[],
    p_answerana => :answerana::bytea[]);

-- statement: library.questions
-- Library questions in the shape of sheet questions.
select q.id, q.orderno as qno, q.title, q.content,
       q.bak_answer1 as candidatea, q.bak_answer2 as candidateb, q.bak_answer3 as candidatec,
       q.bak_answer4 as candidated, q.bak_answer5 as candidatee, q.bak_answer6 as candidatef,
       q.true_answer as answer, q.answercontent, q.answerana,
       q.diflevel as difficultlevel, q.keyword, q.tags, q.memo, q.creator, q.createdate,
       q.questiontype, q.pid, q.ismain, q.updatestatus, q.bak_answer_num, q.sharemode,
       q.quescategoryid, q.groupname, q.datalevel,
       q8c_quesman_getquestypeid(q.id) as libtypeid,
       null::bigint as queslibsrcid, null::bigint as examsheetid, null::text as coursename,
       null::float8 as score, null::integer as timelimit, null::bigint as orgid,
       null::integer as selected, null::bigint as quesanswsrcid
  from ct_jg_quesman q
 where q.id = any(:ids::bigint[]) and q.datalevel = 0
 order by q.orderno, q.id;

-- statement: library.save
-- outputs: res_id
select res_id from pkg_lectern_records.save_library_question(
    p_res_id => :res_id::bigint, p_datalevel => :datalevel::integer,
    p_orderno => :orderno::integer, p_title => :title::text,
    p_bak_answer1 => :bak_answer1::text, p_bak_answer2 => :bak_answer2::text,
    p_bak_answer3 => :bak_answer3::text, p_bak_answer4 => :bak_answer4::text,
    p_bak_answer5 => :bak_answer5::text, p_bak_answer6 => :bak_answer6::text,
    p_true_answer => :true_answer::text, p_diflevel => :diflevel::integer,
    p_keyword => :keyword::text, p_tags => :tags::text, p_memo => :memo::text,
    p_creator => :creator::bigint, p_createdate => :createdate::timestamp,
    p_questiontype => :questiontype::integer, p_pid => :pid::bigint,
    p_ismain => :ismain::integer, p_bak_answer_num => :bak_answer_num::integer,
    p_sharemode => :sharemode::integer, p_quescategoryid => :quescategoryid::bigint,
    p_content => :content::bytea, p_answercontent => :answercontent::bytea,
    p_answerana => :answerana::bytea);

-- statement: library.after_save
select pkg_q8class_quesman.genquesinfoaftersaveposted(:act::text, :quesid::bigint,
                                                      :typeid::bigint, :schoolid::bigint);

-- statement: kpoints.load
select a.*, b.name as kpname
  from ct_jg_q8kprela a
  join ct_jg_questypeman b on b.id = a.kpid
 where a.targetid = :id::bigint and a.targettype = :tp::integer and a.datalevel = 0
 order by a.id;

-- statement: kpoints.delete_all
update ct_jg_q8kprela set datalevel = -1
 where targetid = :id::bigint and targettype = :tp::integer and datalevel = 0;

-- statement: kpoints.save
-- outputs: res_id
select res_id from pkg_lectern_records.save_kpoint(
    p_res_id => :res_id::bigint, p_datalevel => :datalevel::integer,
    p_kpid => :kpid::bigint, p_targetid => :targetid::bigint,
    p_targettype => :targettype::integer, p_notes => :notes::text,
    p_creator => :creator::bigint, p_createdate => :createdate::timestamp);

-- statement: kpoints.batch
-- outputs: res_id
select res_id from pkg_lectern_records.save_kpoint_batch(
    p_res_id => :res_id::bigint[], p_datalevel => :datalevel::integer[],
    p_kpid => :kpid::bigint[], p_targetid => :targetid::bigint[],
    p_targettype => :targettype::integer[], p_notes => :notes::text[],
    p_creator => :creator::bigint[], p_createdate => :createdate::timestamp[]);
