-- Activities, their answers and the class as it was for the activity.

-- statement: activities.load
-- One stored activity, for its report or to run it again.
select t.* from ct_jg_q8examtest t
 where t.datalevel = 0 and t.id = :examtestid::bigint;

-- statement: activities.answers
select t.* from ct_jg_q8examansw t
 where t.datalevel = 0 and t.activetestid = :examtestid::bigint
 order by t.id;

-- statement: activities.class
select t.id, t.schoolid, t.gradeid, t.semesterid, t.classname, t.classno, t.classmaste,
       t.podchannelno, t.podaddress, t.datalevel, t1.gradename, t2.schoolname
  from ct_jg_class t
  join ct_jg_grade t1 on t1.id = t.gradeid and t1.datalevel = 0
  join ct_jg_school t2 on t2.id = t.schoolid and t2.datalevel = 0
 where t.datalevel = 0 and t.id = :classid::bigint;

-- statement: activities.save
-- outputs: res_id
select res_id from pkg_lectern_records.save_activity(
    p_res_id => :res_id::bigint, p_datalevel => :datalevel::integer,
    p_sheetid => :sheetid::bigint, p_classid => :classid::bigint,
    p_caption => :caption::text, p_typename => :typename::text, p_memo => :memo::text,
    p_currentquestion => :currentquestion::integer, p_orgid => :orgid::bigint,
    p_creator => :creator::bigint, p_createdate => :createdate::timestamp,
    p_examstatus => :examstatus::integer);

-- statement: answers.save
-- outputs: res_id
select res_id from pkg_lectern_records.save_answer(
    p_res_id => :res_id::bigint, p_datalevel => :datalevel::integer,
    p_questionid => :questionid::bigint, p_studentid => :studentid::bigint,
    p_activetestid => :activetestid::bigint, p_answer => :answer::text,
    p_firstanstime => :firstanstime::timestamp, p_lastanstime => :lastanstime::timestamp,
    p_anscount => :anscount::integer, p_isright => :isright::integer,
    p_score => :score::float8, p_memo => :memo::text, p_orgid => :orgid::bigint,
    p_creator => :creator::bigint, p_createdate => :createdate::timestamp);

-- statement: answers.batch
-- outputs: res_id
select res_id from pkg_lectern_records.save_answer_batch(
    p_res_id => :res_id::bigint[], p_datalevel => :datalevel::integer[],
    p_questionid => :questionid::bigint[], p_studentid => :studentid::bigint[],
    p_activetestid => :activetestid::bigint[], p_answer => :answer::text[],
    p_firstanstime => :firstanstime::timestamp[], p_lastanstime => :lastanstime::timestamp[],
    p_anscount => :anscount::integer[], p_isright => :isright::integer[],
    p_score => :score::float8[], p_memo => :memo::text[], p_orgid => :orgid::bigint[],
    p_creator => :creator::bigint[], p_createdate => :createdate::timestamp[]);

-- statement: answers.upload_content
-- outputs: res_id
select res_id from pkg_lectern_records.save_answer_content(:id::bigint, :content::bytea);
